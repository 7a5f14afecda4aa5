// What an unattended run's view loads, as WebKit content-blocker rules.
#include "capture/shops/ViewContentRules.h"

#include <nlohmann/json.hpp>

namespace trawlbox {

std::string_view ContentBlockerType(ViewResource kind) {
  switch (kind) {
    case ViewResource::Picture:
      return "image";
    case ViewResource::Font:
      return "font";
    case ViewResource::StyleSheet:
      return "style-sheet";
    case ViewResource::Media:
      return "media";
  }
  return "";
}

std::string UnattendedViewRules(std::span<const Shop> shops) {
  using nlohmann::json;
  json blocked = json::array();
  for (const ViewResource kind :
       {ViewResource::Picture, ViewResource::Font, ViewResource::StyleSheet, ViewResource::Media}) {
    blocked.push_back(ContentBlockerType(kind));
  }
  json rules = json::array();
  // Only addresses fetched from the network: data and blob addresses cost nothing.
  rules.push_back({{"trigger", {{"url-filter", "^https?://"}, {"resource-type", blocked}}},
                   {"action", {{"type", "block"}}}});
  // The player's playlists: the observer records the page's video from them.
  rules.push_back({{"trigger", {{"url-filter", "\\.m3u8"}, {"resource-type", {"media"}}}},
                   {"action", {{"type", "ignore-previous-rules"}}}});
  for (const Shop& shop : shops) {
    for (const ViewNeed& need : shop.viewNeeds) {
      json trigger = {
          {"url-filter",
           need.addressPattern.empty() ? std::string(".*") : std::string(need.addressPattern)},
          {"resource-type", {ContentBlockerType(need.kind)}},
          // "*" takes the domain's subdomains too.
          {"if-domain", {"*" + std::string(need.pageDomain)}},
      };
      if (need.ownSiteOnly) trigger["load-type"] = {"first-party"};
      rules.push_back({{"trigger", trigger}, {"action", {{"type", "ignore-previous-rules"}}}});
    }
  }
  return rules.dump();
}

}  // namespace trawlbox
