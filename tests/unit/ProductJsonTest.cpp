#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "capture/ProductJson.h"

namespace trawlbox {
namespace {

TEST(ProductJsonTest, AddressesAreMadeWhole) {
  const struct {
    const char* address;
    const char* whole;
  } kCases[] = {
      {"//item.jd.com/1.html", "https://item.jd.com/1.html"},
      {"/store/7", "https://www.aliexpress.com/store/7"},
      {"https://shop.taobao.com", "https://shop.taobao.com"},
      {"http://a/b", "http://a/b"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(WholeAddress(c.address, "https://www.aliexpress.com/item/1.html?x=1"), c.whole)
        << c.address;
  }
}

TEST(ProductJsonTest, ParameterLinesSplitAtTheirFirstColon) {
  const struct {
    const char* line;
    std::optional<std::string> name;
    const char* value;
  } kCases[] = {
      {"材质：羊毛 80%", "材质", "羊毛 80%"},
      {"Capacity：350ml", "Capacity", "350ml"},
      {"Size: 20 oz: large", "Size", "20 oz: large"},
      {"时间：10:30", "时间", "10:30"},  // the full-width colon comes first
      {" 品牌 ： 杯子小店 ", "品牌", "杯子小店"},
      {"无名称行", std::nullopt, "无名称行"},
      {"", std::nullopt, ""},
  };
  for (const auto& c : kCases) {
    const ParameterPair pair = SplitParameterLine(c.line);
    EXPECT_EQ(pair.name, c.name) << c.line;
    EXPECT_EQ(pair.value, c.value) << c.line;
  }
}

TEST(ProductJsonTest, CaptureTimeIsRfc3339InUtc) {
  const auto time = std::chrono::system_clock::time_point(std::chrono::seconds(1765669205));
  EXPECT_EQ(Rfc3339Utc(time), "2025-12-13T23:40:05Z");
}

}  // namespace
}  // namespace trawlbox
