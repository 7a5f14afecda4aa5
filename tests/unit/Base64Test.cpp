/*
 * Checks DecodeBase64Strict, which returns the decoded bytes or nothing at all. Line breaks are
 * skipped, but empty or all-space input, a length that is not a multiple of four, URL-safe
 * characters, padding before the end, three pads, and any foreign byte, NUL included, give
 * nullopt.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "base/Base64.h"

namespace trawlbox {
namespace {

// text is a std::string so an embedded NUL survives; NulByte builds it with an explicit length of
// 4. Where bytes is nullopt, the decoder must refuse the text.
struct DecodeCase {
  const char* name;
  std::string text;
  std::optional<std::string> bytes;
};

// Test names and failure reports show the case by its name.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeBase64StrictTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeBase64StrictTest, DecodesOrRefuses) {
  EXPECT_EQ(DecodeBase64Strict(GetParam().text), GetParam().bytes);
}

// For example, "TWE=" is four characters with one pad, so it decodes to two bytes, "Ma".
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeBase64StrictTest,
    testing::Values(DecodeCase{"NoPadding", "TWFu", "Man"}, DecodeCase{"OnePad", "TWE=", "Ma"},
                    DecodeCase{"TwoPads", "TQ==", "M"},
                    DecodeCase{"BinaryWithPlusAndSlash", "/+8A", std::string("\xff\xef\x00", 3)},
                    DecodeCase{"LineBreaksIgnored", "TW\r\nFu\nTQ==", "ManM"},
                    DecodeCase{"Empty", "", std::nullopt},
                    DecodeCase{"OnlySpace", "  \n", std::nullopt},
                    DecodeCase{"LengthNotMultipleOfFour", "TWF", std::nullopt},
                    DecodeCase{"UrlSafeAlphabet", "_-8A", std::nullopt},
                    DecodeCase{"PaddingInTheMiddle", "TQ==TWFu", std::nullopt},
                    DecodeCase{"ThreePads", "T===", std::nullopt},
                    DecodeCase{"ForeignCharacter", "TW%u", std::nullopt},
                    DecodeCase{"NulByte", std::string("TW\0u", 4), std::nullopt}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trawlbox
