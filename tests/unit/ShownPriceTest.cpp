/*
 * Checks ParseShownPrice, which reads the number or range and the currency out of a price as a
 * shop page shows it. The shop matters: it gives the currency when the text has no sign, and it
 * decides what a yen sign means.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "capture/ShownPrice.h"

namespace trawlbox {
namespace {

// amount is the price, or the lower end of a range, and maximum is the upper end, empty for a
// single price; currency is empty when neither a sign nor the shop gives one.
struct PriceCase {
  const char* name;
  const char* text;
  ShopSite site;
  std::optional<double> amount;
  std::optional<double> maximum;
  const char* currency;
};

std::ostream& operator<<(std::ostream& out, const PriceCase& c) { return out << c.name; }

constexpr auto kNone = std::nullopt;

// Expectations worth noting: "20-10" becomes 10 and 20, two prices separated by words give only
// the first, a Taobao text with no number still gets CNY, and "￥1,280" is yen on Amazon but "¥12"
// is yuan on AliExpress.
const PriceCase kPrices[] = {
    {"AfterCoupon", "79券后", ShopSite::Taobao, 79, kNone, "CNY"},
    {"From", "168起", ShopSite::Tmall, 168, kNone, "CNY"},
    {"YuanWithWords", "159元 券后", ShopSite::Tmall, 159, kNone, "CNY"},
    {"Decimals", "199.00", ShopSite::JD, 199, kNone, "CNY"},
    {"YuanSign", "¥39.90", ShopSite::Weidian, 39.9, kNone, "CNY"},
    {"FullWidthYuanSign", "￥12.50", ShopSite::Site1688, 12.5, kNone, "CNY"},
    {"Range", "12.50-15.00", ShopSite::Site1688, 12.5, 15, "CNY"},
    {"RangeWithSigns", "¥10 - ¥20", ShopSite::Pinduoduo, 10, 20, "CNY"},
    {"RangeWithTilde", "10~20元", ShopSite::Taobao, 10, 20, "CNY"},
    {"RangeWrittenHighFirst", "20-10", ShopSite::Taobao, 10, 20, "CNY"},
    {"TwoPricesAreNoRange", "券后79 原价99", ShopSite::Taobao, 79, kNone, "CNY"},
    {"UsDollars", "US $7.99", ShopSite::AliExpress, 7.99, kNone, "USD"},
    {"UsDollarRange", "US $7.99 - 12.50", ShopSite::Alibaba, 7.99, 12.5, "USD"},
    {"DollarsWithThousands", "$1,299.00", ShopSite::Amazon, 1299, kNone, "USD"},
    {"EuroDecimalComma", "7,99 €", ShopSite::AliExpress, 7.99, kNone, "EUR"},
    {"HongKongDollars", "HK$88", ShopSite::JD, 88, kNone, "HKD"},
    {"NoSignAbroad", "12.5", ShopSite::Alibaba, 12.5, kNone, ""},
    {"NoNumber", "价格面议", ShopSite::Taobao, kNone, kNone, "CNY"},
    {"Empty", "", ShopSite::Amazon, kNone, kNone, ""},
    {"YenSignOnAmazonIsJapans", "￥1,280", ShopSite::Amazon, 1280, kNone, "JPY"},
    {"YenSignAbroadElseIsYuan", "¥12", ShopSite::AliExpress, 12, kNone, "CNY"},
};

// Test names and failure reports show the case by its name.
void PrintTo(const PriceCase& c, std::ostream* os) { *os << c.name; }

class ShownPriceTest : public ::testing::TestWithParam<PriceCase> {};

TEST_P(ShownPriceTest, ReadsTheNumberAndCurrency) {
  const PriceCase& c = GetParam();
  const ShownPrice price = ParseShownPrice(c.text, c.site);
  EXPECT_EQ(price.text, c.text);
  // Amounts are compared exactly as doubles, so the parser must produce exactly the literal's
  // value, such as 39.9 from "¥39.90".
  EXPECT_EQ(price.amount, c.amount);
  EXPECT_EQ(price.maximum, c.maximum);
  EXPECT_EQ(price.currency, c.currency);
}

INSTANTIATE_TEST_SUITE_P(Texts, ShownPriceTest, ::testing::ValuesIn(kPrices),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trawlbox
