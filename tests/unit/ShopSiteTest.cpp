/*
 * Checks how an address is assigned to a shop: ClassifyAddress runs the registry's address tests
 * in row order and returns the site of the first one that passes, or Unsupported when none does.
 * The table shows that the tests work on the raw text: case, leading blanks and percent-encoding
 * are not normalised away, and a test can pass on text found anywhere in the address. The last
 * test checks that every registry row has a product script and a comments script, each returned by
 * FindScript with the kind asked for.
 */
#include <gtest/gtest.h>

#include "capture/shops/ShopRegistry.h"
#include "capture/shops/ShopSite.h"

namespace trawlbox {
namespace {

struct ClassifyCase {
  const char* name;
  const char* address;
  ShopSite expected;
};

void PrintTo(const ClassifyCase& c, std::ostream* out) { *out << c.name; }

const ClassifyCase kCases[] = {
    // One ordinary product address per shop.
    {"taobao", "https://item.taobao.com/item.htm?id=123", ShopSite::Taobao},
    {"tmall", "https://detail.tmall.com/item.htm?id=1", ShopSite::Tmall},
    {"tmall_supermarket", "https://chaoshi.detail.tmall.com/item.htm?id=1", ShopSite::Tmall},
    {"weidian_subdomain", "https://shop.weidian.com/item.html?itemID=5", ShopSite::Weidian},
    {"weidian_comment_page",
     "https://weidian.com/weidian-h5/order-functional/item-comment.html?itemId=5",
     ShopSite::Weidian},
    {"jd", "https://item.jd.com/100.html", ShopSite::JD},
    {"jd_hk", "https://npcitem.jd.hk/100.html", ShopSite::JD},
    {"1688", "https://detail.1688.com/offer/77.html", ShopSite::Site1688},
    {"aliexpress_country", "https://www.aliexpress.us/item/1.html", ShopSite::AliExpress},
    {"aliexpress_subdomain", "https://de.aliexpress.com/item/1.html", ShopSite::AliExpress},
    {"alibaba_main", "https://www.alibaba.com/product-detail/x_1.html", ShopSite::Alibaba},
    {"alibaba_subdomain", "https://m.alibaba.com/product-detail/x_1.html", ShopSite::Alibaba},
    {"amazon_country", "https://www.amazon.co.jp/dp/B01", ShopSite::Amazon},
    {"pinduoduo", "https://mobile.yangkeduo.com/goods.html?goods_id=9", ShopSite::Pinduoduo},

    // Edge cases of the tests' kinds and order.
    {"empty", "", ShopSite::Unsupported},
    {"capital_scheme", "HTTPS://item.taobao.com/item.htm", ShopSite::Unsupported},
    {"capital_host", "https://Item.taobao.com/item.htm", ShopSite::Unsupported},
    {"exact_pattern_only", "https://item.taobao.com/", ShopSite::Taobao},
    {"one_short_of_pattern", "https://item.taobao.com", ShopSite::Unsupported},
    {"weidian_bare_domain_product", "https://weidian.com/item.html?itemID=5",
     ShopSite::Unsupported},
    {"aliexpress_plain_http", "http://www.aliexpress.com/item/1.html", ShopSite::AliExpress},
    {"alibaba_plain_http", "http://www.alibaba.com/product-detail/x.html", ShopSite::Alibaba},
    {"taobao_plain_http", "http://item.taobao.com/item.htm?id=1", ShopSite::Unsupported},
    {"aliexpress_bare_domain", "https://aliexpress.com/item/1.html", ShopSite::Unsupported},
    {"pinduoduo_longer_host", "https://mobile.yangkeduo.com.evil.example/x", ShopSite::Pinduoduo},
    {"pinduoduo_host_alone", "https://mobile.yangkeduo.com", ShopSite::Pinduoduo},
    {"contains_test_in_query", "https://example.com/?u=x.alibaba.com/product-detail/1",
     ShopSite::Alibaba},
    {"earlier_test_wins", "https://item.taobao.com/?u=x.alibaba.com/product-detail/1",
     ShopSite::Taobao},
    {"amazon_any_country", "https://www.amazon.de/", ShopSite::Amazon},
    {"no_trimming", " https://item.taobao.com/item.htm", ShopSite::Unsupported},
    {"no_decoding", "https://item.taobao.com%2Fitem.htm", ShopSite::Unsupported},
    {"tmall_other_path_host", "https://list.tmall.com/search", ShopSite::Unsupported},
};

class ClassifyAddressTest : public testing::TestWithParam<ClassifyCase> {};

// The expected sites already reflect row order: earlier_test_wins holds text that passes both the
// Taobao and the Alibaba tests and expects Taobao, the row checked first.
TEST_P(ClassifyAddressTest, GivesTheShopOfTheFirstPassingTest) {
  EXPECT_EQ(ClassifyAddress(GetParam().address), GetParam().expected) << GetParam().address;
}

// Each generated test is named after the row's name field, so every name must be unique and a
// valid test name.
INSTANTIATE_TEST_SUITE_P(Addresses, ClassifyAddressTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Unsupported has no row, so both lookups for it must return null; for each shop, the kind checks
// catch a lookup that returns the other script.
TEST(ShopScriptsTest, EverySupportedShopHasItsProductAndCommentScripts) {
  for (const Shop& shop : kShops) {
    const ShopScript* product = FindScript(shop.site, ScriptKind::Product);
    const ShopScript* comments = FindScript(shop.site, ScriptKind::Comments);
    ASSERT_NE(product, nullptr) << shop.key;
    ASSERT_NE(comments, nullptr) << shop.key;
    EXPECT_EQ(product->kind, ScriptKind::Product) << shop.key;
    EXPECT_EQ(comments->kind, ScriptKind::Comments) << shop.key;
  }
  EXPECT_EQ(FindScript(ShopSite::Unsupported, ScriptKind::Product), nullptr);
  EXPECT_EQ(FindScript(ShopSite::Unsupported, ScriptKind::Comments), nullptr);
}

}  // namespace
}  // namespace trawlbox
