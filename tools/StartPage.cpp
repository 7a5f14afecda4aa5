/*
 * Builds the start page by replacing its single shop-list marker with one HTML list item per
 * registry shop, names escaped. The text before the marker on its line becomes the indent of every
 * following item.
 */
#include "tools/StartPage.h"

#include "capture/shops/ShopRegistry.h"

namespace trawlbox {
namespace {

// Escapes only &, < and >, so quotes pass through unchanged.
std::string EscapedForHtml(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace

std::optional<std::string> FillStartPage(std::string_view pageTemplate) {
  const std::size_t at = pageTemplate.find(kShopListMarker);
  // A second search starting just after the first hit rejects templates holding the marker twice.
  if (at == std::string_view::npos ||
      pageTemplate.find(kShopListMarker, at + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  // For "<ul>\n    @SHOP_LIST@", lineStart lands after the newline and the indent is four spaces.
  const std::size_t lineStart = pageTemplate.rfind('\n', at) + 1;  // npos + 1 is 0
  const std::string_view indent = pageTemplate.substr(lineStart, at - lineStart);
  std::string items;
  for (const Shop& shop : kShops) {
    // The first item gets no prefix because the marker's own indent already precedes it.
    if (!items.empty()) items += "\n" + std::string(indent);
    items += "<li>" + EscapedForHtml(shop.displayName) + "</li>";
  }
  std::string page(pageTemplate);
  page.replace(at, kShopListMarker.size(), items);
  return page;
}

}  // namespace trawlbox
