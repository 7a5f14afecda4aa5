// The shop a page address belongs to.
#include "capture/shops/ShopSite.h"

#include <string>

#include "capture/shops/ShopRegistry.h"

namespace trawlbox {
namespace {

std::string PatternOf(const AddressRule& rule) {
  std::string pattern = rule.match == AddressMatch::BeginsWith ? "https://" : ".";
  pattern += rule.host;
  pattern += rule.path;
  return pattern;
}

}  // namespace

ShopSite ClassifyAddress(std::string_view address) {
  // UTF-8 byte comparison equals UTF-16 unit comparison here: the patterns are ASCII, and
  // an ASCII byte never occurs inside a multi-byte UTF-8 sequence.
  for (const Shop& shop : kShops) {
    for (const AddressRule& rule : shop.addresses) {
      const std::string pattern = PatternOf(rule);
      const bool passes = rule.match == AddressMatch::BeginsWith
                              ? address.starts_with(pattern)
                              : address.find(pattern) != std::string_view::npos;
      if (passes) return shop.site;
    }
  }
  return ShopSite::Unsupported;
}

}  // namespace trawlbox
