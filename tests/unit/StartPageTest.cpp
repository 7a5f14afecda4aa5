#include <gtest/gtest.h>

#include <string>

#include "capture/shops/ShopRegistry.h"
#include "tools/StartPage.h"

namespace trawlbox {
namespace {

// The list holds one item per registry row, in registry order, indented like the marker.
TEST(StartPageTest, TheMarkerBecomesOneItemPerShop) {
  std::string expected = "<ul>\n  ";
  for (const Shop& shop : kShops) {
    if (&shop != &kShops[0]) expected += "\n  ";
    expected += "<li>" + std::string(shop.displayName) + "</li>";
  }
  expected += "\n</ul>\n";
  EXPECT_EQ(FillStartPage("<ul>\n  @SHOP_LIST@\n</ul>\n"), expected);
}

TEST(StartPageTest, ATemplateWithoutOneMarkerMakesNoPage) {
  EXPECT_EQ(FillStartPage("<ul></ul>"), std::nullopt);
  EXPECT_EQ(FillStartPage("@SHOP_LIST@ @SHOP_LIST@"), std::nullopt);
}

}  // namespace
}  // namespace trawlbox
