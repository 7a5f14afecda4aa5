/*
 * Table tests for two text helpers. Utf16Length counts the UTF-16 code units of a UTF-8 string.
 * PrintableText replaces control characters, bidirectional controls and broken bytes with U+FFFD.
 * Each case carries a name, which PrintTo and the INSTANTIATE lambdas turn into the test name.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "base/TextUnits.h"

namespace trawlbox {
namespace {

struct LengthCase {
  const char* name;
  std::string text;
  std::size_t units;
};

// A character outside the Basic Multilingual Plane takes a surrogate pair, so the emoji counts 2.
// Each invalid byte counts 1, so the truncated sequence and the overlong form give 2, and the
// encoded surrogate gives 3. NUL is an ordinary character.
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

// Test names and failure reports show the case by its name.
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class Utf16LengthTable : public ::testing::TestWithParam<LengthCase> {};

TEST_P(Utf16LengthTable, CountsUtf16CodeUnits) {
  EXPECT_EQ(Utf16Length(GetParam().text), GetParam().units);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf16LengthTable, ::testing::ValuesIn(kLengthCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PrintableCase {
  const char* name;
  std::string text;
  std::string printable;
};

// ESC, BEL, line breaks, tab, NUL and DEL each become one U+FFFD, while the printable rest of an
// escape sequence stays. U+009B takes two bytes but yields one U+FFFD, and so does a lone byte;
// U+00A0, just past the C1 range, is kept. Of the bidirectional controls, only U+202A–U+202E and
// U+2066–U+2069 are replaced, and the code points just outside those ranges stay.
const PrintableCase kPrintableCases[] = {
    {"PlainTextUnchanged", "杯子 A/B 😀 é", "杯子 A/B 😀 é"},
    {"EscapeSequence", "\x1b[2J\x1b]0;x\x07", "\uFFFD[2J\uFFFD]0;x\uFFFD"},
    {"LineBreaks", "a\nSummary:\r\tb", "a\uFFFDSummary:\uFFFD\uFFFDb"},
    {"Nul", std::string("a\0b", 3), "a\uFFFDb"},
    {"Delete", "a\x7f", "a\uFFFD"},
    {"C1ControlSequenceIntroducer",
     "\xC2\x9B"
     "31m",
     "\uFFFD"
     "31m"},
    {"FirstCharacterAfterC1Kept", "\xC2\xA0", "\xC2\xA0"},
    {"LoneC1Byte",
     "\x9b"
     "31m",
     "\uFFFD"
     "31m"},
    {"TruncatedSequence", "\xE4\xB8", "\uFFFD\uFFFD"},
    {"RightToLeftOverride", "price \u202E9.99\u202C EUR", "price \uFFFD9.99\uFFFD EUR"},
    {"EmbeddingsAndOverrides", "\u202A\u202B\u202C\u202D\u202E", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"Isolates", "\u2066\u2067\u2068\u2069", "\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"NeighboursOfBidiControlsKept", "\u202F\u2065\u206A", "\u202F\u2065\u206A"},
};

// Test names and failure reports show the case by its name.
void PrintTo(const PrintableCase& c, std::ostream* os) { *os << c.name; }

class PrintableTextTable : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableTextTable, ReplacesControlCharactersAndBrokenBytes) {
  EXPECT_EQ(PrintableText(GetParam().text), GetParam().printable);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintableTextTable, ::testing::ValuesIn(kPrintableCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trawlbox
