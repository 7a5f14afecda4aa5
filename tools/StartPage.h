#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trawlbox {

// The marker of the start page's template that stands for its list of shops.
inline constexpr std::string_view kShopListMarker = "@SHOP_LIST@";

// The start page made from its template: the marker becomes one list item per row of the shop
// registry, in registry order, each on a line of its own indented like the marker, the shop
// names escaped for HTML. Nothing when the template holds the marker not exactly once.
std::optional<std::string> FillStartPage(std::string_view pageTemplate);

}  // namespace trawlbox
