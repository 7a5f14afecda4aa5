/*
 * Checks the WebKit content-blocker rule list that UnattendedViewRules returns as JSON. The first
 * rule blocks images, fonts, style sheets and media over http and https, and the second lets .m3u8
 * media through. Then comes one ignore-previous-rules rule per view need of each shop, so the
 * length is 2 plus the number of needs.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "capture/shops/ViewContentRules.h"

namespace trawlbox {
namespace {

using nlohmann::json;

// The view of a run blocks the four kinds first; every later rule only lets something through
// again, so the order is what WebKit's content blockers need.
TEST(ViewContentRulesTest, BlocksTheFourKindsThenLetsPlaylistsAndTheRowsNeedsThrough) {
  const json rules = json::parse(UnattendedViewRules());
  ASSERT_TRUE(rules.is_array());
  ASSERT_GE(rules.size(), 2u);
  EXPECT_EQ(rules[0]["action"]["type"], "block");
  EXPECT_EQ(rules[0]["trigger"]["url-filter"], "^https?://");
  EXPECT_EQ(rules[0]["trigger"]["resource-type"], json({"image", "font", "style-sheet", "media"}));
  EXPECT_EQ(rules[1]["trigger"]["url-filter"], "\\.m3u8");
  EXPECT_EQ(rules[1]["trigger"]["resource-type"], json({"media"}));
  std::size_t needs = 0;
  // Counts needs over every entry of kShops, so the expected length follows the table.
  for (const Shop& shop : kShops) needs += shop.viewNeeds.size();
  ASSERT_EQ(rules.size(), 2 + needs);
  for (std::size_t i = 1; i < rules.size(); ++i) {
    EXPECT_EQ(rules[i]["action"]["type"], "ignore-previous-rules") << i;
  }
}

TEST(ViewContentRulesTest, ANeedHoldsOnItsShopsPagesOnly) {
  // The third field limits the rule to first-party loads when true; the optional fourth is the URL
  // filter, which becomes ".*" when absent.
  static constexpr ViewNeed kNeeds[] = {
      {ViewResource::Picture, "shop.example", true},
      {ViewResource::StyleSheet, "other.example", false, "/desc/"}};
  static constexpr ShopScript kScripts[] = {{ScriptKind::Product, "f"}};
  const Shop shops[] = {{.site = ShopSite::Taobao,
                         .key = "x",
                         .displayName = "x",
                         .addresses = {},
                         .scripts = kScripts,
                         .viewNeeds = kNeeds}};
  const json rules = json::parse(UnattendedViewRules(shops));
  // Two needs of one shop give two rules after the fixed pair.
  ASSERT_EQ(rules.size(), 4u);
  // The leading "*" in if-domain makes WebKit match subdomains as well.
  EXPECT_EQ(rules[2]["trigger"], json({{"url-filter", ".*"},
                                       {"resource-type", {"image"}},
                                       {"if-domain", {"*shop.example"}},
                                       {"load-type", {"first-party"}}}));
  EXPECT_EQ(rules[3]["trigger"], json({{"url-filter", "/desc/"},
                                       {"resource-type", {"style-sheet"}},
                                       {"if-domain", {"*other.example"}}}));
}

}  // namespace
}  // namespace trawlbox
