#include <gtest/gtest.h>

#include "base/TextUnits.h"

namespace trawlbox {
namespace {

struct LengthCase {
  const char* name;
  std::string text;
  std::size_t units;
};

const LengthCase kLengthCases[] = {
    {"Empty", "", 0},
    {"Ascii", "abc", 3},
    {"TwoByteCharacter", "é", 1},
    {"ChineseCharacters", "注入脚本失败", 6},
    {"EmojiCountsTwo", "😀", 2},
    {"Mixed", "a😀注", 4},
    {"LoneContinuationByte", "\x80", 1},
    {"TruncatedSequence", "\xE4\xB8", 2},
    {"OverlongForm", "\xC0\xAF", 2},
    {"EncodedSurrogate", "\xED\xA0\x80", 3},
    {"NulIsACharacter", std::string("a\0b", 3), 3},
};

class Utf16LengthTable : public ::testing::TestWithParam<LengthCase> {};

TEST_P(Utf16LengthTable, CountsUtf16CodeUnits) {
  EXPECT_EQ(Utf16Length(GetParam().text), GetParam().units);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf16LengthTable, ::testing::ValuesIn(kLengthCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trawlbox
