/*
 * Checks IsLoginWallAddress, which tells whether an address is a shop's sign-in or verification
 * page. A table of named addresses runs as one parameterised test per row. A second test walks the
 * kShops registry and requires each shop's example address to be judged no wall.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "capture/shops/LoginWall.h"

namespace trawlbox {
namespace {

struct WallCase {
  const char* name;
  const char* address;
  // Whether the address is expected to count as a login wall.
  bool wall;
};

// A wall is matched on the host and path, not anywhere in the text. A login host that appears only
// in the query, a host that only begins with that name, a file address and the empty text all
// expect false. An upper-case scheme and host still match.
const WallCase kWallCases[] = {
    {"taobao_login", "https://login.taobao.com/member/login.jhtml?redirectURL=x", true},
    {"tmall_login", "https://login.tmall.com/?redirectURL=x", true},
    {"taobao_slider", "https://item.taobao.com/item.htm/_____tmd_____/punish?x5secdata=1", true},
    {"tmall_slider", "https://detail.tmall.com/item.htm/_____tmd_____/punish?x5step=2", true},
    {"jd_passport", "https://passport.jd.com/new/login.aspx?ReturnUrl=x", true},
    {"jd_risk_check", "https://cfe.m.jd.com/privatedomain/risk_handler/03101900/?x=1", true},
    {"amazon_sign_in", "https://www.amazon.com/ap/signin?openid.return_to=x", true},
    {"amazon_captcha_other_country", "https://www.amazon.co.jp/errors/validateCaptcha", true},
    {"login_1688", "https://login.1688.com/member/signin.htm", true},
    {"aliexpress_login", "https://login.aliexpress.com/?return_url=x", true},
    {"pinduoduo_login", "https://mobile.yangkeduo.com/login.html?from=x", true},
    {"weidian_login", "https://sso.weidian.com/login/index.php", true},
    {"host_in_capitals", "HTTPS://LOGIN.TAOBAO.COM/member/login.jhtml", true},
    {"taobao_product", "https://item.taobao.com/item.htm?id=680123456789", false},
    {"jd_product", "https://item.jd.com/100012345678.html", false},
    {"amazon_product", "https://www.amazon.com/dp/B0C1234567", false},
    {"pinduoduo_product", "https://mobile.yangkeduo.com/goods.html?goods_id=9", false},
    {"login_host_only_in_the_query", "https://item.taobao.com/item.htm?from=login.taobao.com",
     false},
    {"lookalike_host", "https://login.taobao.com.example.org/", false},
    {"not_web", "file:///login.taobao.com/", false},
    {"empty", "", false},
};

// Test names and failure reports show the case by its name.
void PrintTo(const WallCase& c, std::ostream* os) { *os << c.name; }

class LoginWallTest : public ::testing::TestWithParam<WallCase> {};

TEST_P(LoginWallTest, Recognises) {
  EXPECT_EQ(IsLoginWallAddress(GetParam().address), GetParam().wall);
}

INSTANTIATE_TEST_SUITE_P(Addresses, LoginWallTest, ::testing::ValuesIn(kWallCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No shop's own product page is one of the registry's walls.
TEST(LoginWallRegistryTest, NoExampleProductPageIsAWall) {
  // Each exampleAddress is streamed into the failure message, so a failing run names the shop
  // whose page was taken for a wall.
  for (const Shop& shop : kShops) {
    EXPECT_FALSE(IsLoginWallAddress(shop.exampleAddress)) << shop.exampleAddress;
  }
}

}  // namespace
}  // namespace trawlbox
