/*
 * Checks how a script's JSON result becomes a ProductRecord. IsUsableScriptResult judges the text,
 * and ParseProductResult yields either a record or a refusal Message. A script error code, a
 * noProductData text member and unusable text each give their own refusal. A record reports a
 * field as text or as a list only when the member has exactly that JSON type, and copies of a
 * record share no state.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "capture/ProductRecord.h"

namespace trawlbox {
namespace {

namespace field = product_field;

struct UsableCase {
  const char* name;
  std::string json;
  // Whether the text is accepted. Unusable text must also give the resource-not-loaded warning.
  bool usable;
};

// Only strict JSON passes: one whole value with optional surrounding white space, no comment or
// trailing text, valid UTF-8 and paired surrogates. The bare word null is refused, but a blank
// before it is accepted. 511 nested arrays under mainPics are accepted and 200000 are refused.
const UsableCase kUsableCases[] = {
    {"null_word", "null", false},
    {"empty", "", false},
    {"capital_null_is_not_json", "Null", false},
    {"leading_blank_null_is_valid", " null", true},
    {"quoted_null_string", "\"null\"", true},
    {"object", "{\"title\":\"x\"}", true},
    {"comment_not_allowed", "{} // done", false},
    {"trailing_garbage", "{}x", false},
    {"trailing_white_space", "{} \n\t", true},
    {"two_values", "{} {}", false},
    {"truncated", "{\"title\":", false},
    {"bare_number", "42", true},
    {"lone_surrogate_escape", "{\"title\":\"\\ud800\"}", false},
    {"invalid_utf8_byte", "{\"title\":\"\xff\"}", false},
    // Copying a record into a capture recurses once per level of nesting.
    {"nested_at_the_limit", "{\"mainPics\":" + std::string(511, '[') + std::string(511, ']') + "}",
     true},
    {"nested_past_the_limit",
     "{\"mainPics\":" + std::string(200000, '[') + std::string(200000, ']') + "}", false},
};

// Test names and failure reports show the case by its name.
void PrintTo(const UsableCase& c, std::ostream* os) { *os << c.name; }

class UsableResultTest : public testing::TestWithParam<UsableCase> {};

TEST_P(UsableResultTest, JudgesTheText) {
  EXPECT_EQ(IsUsableScriptResult(GetParam().json), GetParam().usable);
  // The three fields are a script error code, the error text and the JSON, as the tests below use
  // them.
  const ParsedProduct parsed = ParseProductResult({0, "", GetParam().json});
  EXPECT_EQ(parsed.record.has_value(), GetParam().usable);
  if (!GetParam().usable) {
    EXPECT_EQ(parsed.refusal, (Message{kResourceNotLoadedMessage, "提示", MessageIcon::Warning}));
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, UsableResultTest, testing::ValuesIn(kUsableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseProductResultTest, ScriptErrorIsAFailureReportWithTheCode) {
  // The code is printed in hex, padded to eight places with spaces (as 0x       1 shows), and the
  // error text loses its trailing newline inside the parentheses.
  const ParsedProduct parsed = ParseProductResult({0x80004005u, "Unspecified error\n", "{}"});
  ASSERT_FALSE(parsed.record);
  EXPECT_EQ(parsed.refusal.text, "执行脚本失败: 0x80004005 (Unspecified error)");
  EXPECT_EQ(parsed.refusal.icon, MessageIcon::Error);
  EXPECT_EQ(ParseProductResult({1, "x", "{}"}).refusal.text, "执行脚本失败: 0x       1 (x)");
}

TEST(ParseProductResultTest, PageWithoutProductDataIsRefusedNamingWhatWasMissing) {
  const ParsedProduct parsed = ParseProductResult({0, "", R"({"noProductData":"runParams.data"})"});
  ASSERT_FALSE(parsed.record);
  EXPECT_EQ(parsed.refusal, (Message{"页面中没有商品数据（缺少 runParams.data），无法采集", "提示",
                                     MessageIcon::Warning}));
  // Only a text names something missing; any other value is a member like any other.
  EXPECT_TRUE(ParseProductResult({0, "", R"({"noProductData":true,"title":"t"})"}).record);
  // NoProductDataInText is false for null and for an array holding that word; only an object
  // member counts.
  EXPECT_FALSE(NoProductDataInText(("null")));
  EXPECT_FALSE(NoProductDataInText(("[\"noProductData\"]")));
}

TEST(ParseProductResultTest, NonObjectResultsHaveNoMembers) {
  // A result that is valid JSON but not an object still gives a record, one in which every field
  // is absent.
  for (const char* json : {" null", "\"null\"", "[1,2]", "7"}) {
    const ParsedProduct parsed = ParseProductResult({0, "", json});
    ASSERT_TRUE(parsed.record) << json;
    EXPECT_FALSE(parsed.record->HasText(field::kTitle)) << json;
    EXPECT_FALSE(parsed.record->HasList(field::kMainPics)) << json;
  }
}

TEST(ProductRecordTest, PresenceNeedsTheExactJsonType) {
  // A number itemId, a list title, a null price and a string mainPics are all absent. An empty
  // string and an empty list are present. A missing text reads as empty, and so does a missing
  // list.
  const ProductRecord record(nlohmann::json::parse(R"({
    "itemId": 123, "title": ["a"], "price": null, "shopName": "", "sellerId": "123",
    "mainPics": "https://x/1.jpg", "detailPics": [], "detailTextes": {"a": 1},
    "skuNames": ["红色", "蓝色"], "extra": "ignored"
  })"));
  EXPECT_FALSE(record.HasText(field::kItemId));
  EXPECT_EQ(record.Text(field::kItemId), "");
  EXPECT_TRUE(record.HasText(field::kSellerId));
  EXPECT_EQ(record.Text(field::kSellerId), "123");
  EXPECT_FALSE(record.HasText(field::kTitle));
  EXPECT_FALSE(record.HasText(field::kPrice));
  EXPECT_TRUE(record.HasText(field::kShopName));
  EXPECT_FALSE(record.HasList(field::kMainPics));
  EXPECT_TRUE(record.List(field::kMainPics).empty());
  EXPECT_TRUE(record.HasList(field::kDetailPics));
  EXPECT_EQ(record.ListSize(field::kDetailPics), 0u);
  EXPECT_FALSE(record.HasList(field::kDetailTexts));
  EXPECT_EQ(record.List(field::kSkuNames), (std::vector<ListEntry>{"红色", "蓝色"}));
}

TEST(ProductRecordTest, NonStringListEntriesKeepTheirPlace) {
  const ProductRecord record(
      nlohmann::json::parse(R"({"skuPicThumbnails": ["a.jpg", null, 5, "d.jpg"]})"));
  EXPECT_EQ(record.ListSize(field::kSkuPicThumbnails), 4u);
  EXPECT_EQ(record.List(field::kSkuPicThumbnails),
            (std::vector<ListEntry>{"a.jpg", std::nullopt, std::nullopt, "d.jpg"}));
}

TEST(ProductRecordTest, TextKeepsEmojiAndNulWhole) {
  const ParsedProduct parsed =
      ParseProductResult({0, "", R"({"title":"好物😀\u0000尾","ret":"\ud83d\ude00"})"});
  ASSERT_TRUE(parsed.record);
  EXPECT_EQ(parsed.record->Text(field::kTitle), std::string("好物😀") + std::string(1, '\0') + "尾");
  EXPECT_EQ(parsed.record->Text(field::kRet), "😀");
}

TEST(ProductRecordTest, CopiesAreIndependent) {
  ProductRecord original(nlohmann::json::parse(R"({"title":"a"})"));
  const ProductRecord copy = original;
  // Assigning a new record to the original must not change the copy made before.
  original = ProductRecord(nlohmann::json::parse(R"({"title":"b"})"));
  EXPECT_EQ(copy.Text(field::kTitle), "a");
}

}  // namespace
}  // namespace trawlbox
