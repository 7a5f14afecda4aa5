#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>

#include "base/LoneSurrogates.h"

namespace trawlbox {
namespace {

struct SurrogateCase {
  const char* name;
  const char* json;
  const char* expected;
};

// Test names and failure reports show the case by its name.
void PrintTo(const SurrogateCase& c, std::ostream* os) { *os << c.name; }

class LoneSurrogatesTest : public testing::TestWithParam<SurrogateCase> {};

// TwoHighHalves shows the rule: a high half counts as paired only when the escape straight after
// it is a low half.
TEST_P(LoneSurrogatesTest, ReplacesOnlyLoneSurrogatesAndTheResultParses) {
  const SurrogateCase& c = GetParam();
  const std::string replaced = ReplaceLoneSurrogateEscapes(c.json);
  EXPECT_EQ(replaced, c.expected);
  // With a null callback and exceptions turned off, parse returns a discarded value instead of
  // throwing, so a failed parse shows up as is_discarded.
  EXPECT_FALSE(nlohmann::json::parse(replaced, nullptr, false).is_discarded()) << replaced;
}

// The browser gives a lone half as a lower-case escape and a whole emoji as UTF-8 bytes.
const SurrogateCase kCases[] = {
    {"HighHalfAtTheEndOfAText", R"({"c":"好评\ud83d"})", R"({"c":"好评\ufffd"})"},
    {"HighHalfInTheMiddle", R"(["x\ud83dy"])", R"(["x\ufffdy"])"},
    {"LowHalfAlone", R"(["\ude00z"])", R"(["\ufffdz"])"},
    {"UpperCaseEscape", R"(["\uD83D"])", R"(["\ufffd"])"},
    {"TwoHighHalves", R"(["\ud83d\ud83d\ude00"])", R"(["\ufffd\ud83d\ude00"])"},
    {"LowBeforeHigh", R"(["\ude00\ud83d"])", R"(["\ufffd\ufffd"])"},
    {"HighHalfInAMemberName", R"({"a\ud83d":1})", R"({"a\ufffd":1})"},
    {"EscapedPairStays", R"(["\ud83d\ude00"])", R"(["\ud83d\ude00"])"},
    {"EmojiBytesStay", "[\"很暖和 🧣 😀\"]", "[\"很暖和 🧣 😀\"]"},
    {"OtherEscapesStay", R"(["\u00e9\n\"\t\u2028"])", R"(["\u00e9\n\"\t\u2028"])"},
    {"EscapedBackslashBeforeUIsText", R"(["\\ud83d"])", R"(["\\ud83d"])"},
    {"EscapedBackslashThenLoneHalf", R"(["\\\ud83d"])", R"(["\\\ufffd"])"},
    {"NoStringsAtAll", "[1,2,null]", "[1,2,null]"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LoneSurrogatesTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SurrogateCase>& info) {
                           return std::string(info.param.name);
                         });

// Text that ends in the middle of an escape, or is a lone backslash, comes back unchanged rather
// than being rewritten or rejected.
TEST(LoneSurrogates, CutEscapesAndTextThatIsNoJsonAreLeftAsTheyAre) {
  EXPECT_EQ(ReplaceLoneSurrogateEscapes(R"(["\ud8)"), R"(["\ud8)");
  EXPECT_EQ(ReplaceLoneSurrogateEscapes("\\"), "\\");
  EXPECT_EQ(ReplaceLoneSurrogateEscapes(""), "");
}

}  // namespace
}  // namespace trawlbox
