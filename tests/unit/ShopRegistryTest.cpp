#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "capture/EmbeddedScripts.h"
#include "capture/ResponseObserver.h"
#include "capture/ShopRegistry.h"
#include "capture/ShopSite.h"

namespace trawlbox {
namespace {

std::string NameOf(const testing::TestParamInfo<Shop>& info) {
  return "shop_" + std::string(info.param.key);
}

}  // namespace

void PrintTo(const Shop& shop, std::ostream* out) { *out << shop.key; }

namespace {

class ShopRegistryTest : public testing::TestWithParam<Shop> {};

// Every script a row names is carried by the program under the file name the row gives it,
// is not empty, and declares and then calls the function the row names.
TEST_P(ShopRegistryTest, EveryScriptIsEmbeddedUnderItsNameAndCallsItsFunction) {
  const Shop& shop = GetParam();
  for (const ShopScript& script : shop.scripts) {
    SCOPED_TRACE(script.id);
    const EmbeddedScript* embedded = FindEmbeddedScriptEntry(script.id);
    ASSERT_NE(embedded, nullptr) << "no capture/scripts/" << ScriptFileName(shop, script);
    EXPECT_EQ(embedded->fileName, ScriptFileName(shop, script));
    const std::string text(embedded->text);
    EXPECT_FALSE(text.empty());
    const std::string name(script.function);
    const std::regex declaration("(^|\\n)function " + name + "\\s*\\(");
    const std::regex call("\\n" + name + "\\(\\);?\\s*$");
    EXPECT_TRUE(std::regex_search(text, declaration)) << "no declaration of " << name;
    EXPECT_TRUE(std::regex_search(text, call)) << "the script does not end by calling " << name;
  }
}

TEST_P(ShopRegistryTest, AnAddressOfTheShopSelectsItsScripts) {
  const Shop& shop = GetParam();
  const ShopSite site = ClassifyAddress(shop.exampleAddress);
  EXPECT_EQ(site, shop.site) << shop.exampleAddress;
  ASSERT_NE(FindShop(site), nullptr);
  EXPECT_EQ(FindShop(site)->key, shop.key);
  EXPECT_EQ(ProductScriptId(site), ScriptId(shop.site, ScriptKind::Product));
  EXPECT_EQ(CommentScriptId(site), ScriptId(shop.site, ScriptKind::Comments));
}

// Each data interface of a shop is watched by the response observer, setting its variable.
TEST_P(ShopRegistryTest, TheObserverWatchesTheShopsDataInterfaces) {
  const std::vector<AnswerRule> rules = AnswerRules({});
  for (const DataInterface& interface : GetParam().interfaces) {
    const std::string text = std::string(interface.origin) + std::string(interface.path);
    bool watched = false;
    for (const AnswerRule& rule : rules) {
      watched |= rule.addressText == text && rule.variable == interface.variable &&
                 rule.handling == interface.handling;
    }
    EXPECT_TRUE(watched) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Shops, ShopRegistryTest, testing::ValuesIn(kShops), NameOf);

TEST(ShopRegistry, ScriptIdsKeepTheirFixedLoadingOrder) {
  const std::vector<int> ids(kScriptIds.begin(), kScriptIds.end());
  EXPECT_EQ(ids, (std::vector<int>{252, 256, 257, 259, 260, 264, 265, 266, 267, 268, 269, 270, 271,
                                   272, 273, 274, 275, 276, 277}));
  EXPECT_EQ(QrCodeScriptId(), 259);
  EXPECT_EQ(ScriptId(ShopSite::Tmall, ScriptKind::QrCode), 259);
  EXPECT_EQ(ScriptId(ShopSite::Taobao, ScriptKind::QrCode), 0);
}

TEST(ShopRegistry, EveryShopSiteHasOneRow) {
  for (int value = 0; value <= 8; ++value) {
    const auto site = static_cast<ShopSite>(value);
    int rows = 0;
    for (const Shop& shop : kShops) rows += shop.site == site;
    EXPECT_EQ(rows, 1) << value;
  }
  EXPECT_EQ(FindShop(ShopSite::Unsupported), nullptr);
}

}  // namespace
}  // namespace trawlbox
