/*
 * Checks the helpers that build a capture's product JSON. WholeAddress completes a link against
 * the page's address, and SplitParameterLine cuts a parameter line into a name and a value.
 * ProductJson orders the saved files, and Rfc3339Utc formats the capture time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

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
    // A scheme-relative link takes the base's https. A root-relative link takes the base's host
    // and drops its path and query. Full addresses and empty text stay as they are.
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
    // The split is at the first colon, full-width or ASCII, and blanks are trimmed from both
    // parts. A line with no colon has no name and is all value.
    const ParameterPair pair = SplitParameterLine(c.line);
    EXPECT_EQ(pair.name, c.name) << c.line;
    EXPECT_EQ(pair.value, c.value) << c.line;
  }
}

// A step that ends late (a Tmall QR code has a step of its own) does not move its file: the
// files come in the order a capture saves them, by kind and then number.
TEST(ProductJsonTest, FilesComeInTheOrderOfSavingWhicheverStepEndedFirst) {
  ProductJsonSource source;
  source.outcome.folder = "/out/1";
  source.outcome.savedFiles = {
      {"/out/1/规格参数.txt", "parameters", 0, "", std::nullopt},
      {"/out/1/主图/主图_2.jpg", "main-picture", 2, "https://img/2.jpg", true},
      {"/out/1/元数据.txt", "metadata", 0, "", std::nullopt},
      {"/out/1/主图/主图_1.jpg", "main-picture", 1, "https://img/1.jpg", true},
      {"/out/1/商品二维码.jpg", "qrcode", 0, "", std::nullopt},
  };
  std::vector<std::string> paths;
  const auto json = ProductJson(source);
  for (const auto& file : json["files"]) paths.push_back(file["path"]);
  // Paths come out relative to outcome.folder: metadata, then the QR code, then main pictures by
  // number, then parameters.
  EXPECT_EQ(paths, (std::vector<std::string>{"元数据.txt", "商品二维码.jpg", "主图/主图_1.jpg",
                                             "主图/主图_2.jpg", "规格参数.txt"}));
}

TEST(ProductJsonTest, CaptureTimeIsRfc3339InUtc) {
  // The expected text has whole seconds only and ends in Z for UTC.
  const auto time = std::chrono::system_clock::time_point(std::chrono::seconds(1765669205));
  EXPECT_EQ(Rfc3339Utc(time), "2025-12-13T23:40:05Z");
}

}  // namespace
}  // namespace trawlbox
