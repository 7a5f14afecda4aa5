/*
 * Checks ParsePageDelay and PageDelay. ParsePageDelay reads a pause in seconds, or a low-high
 * range, into a PageDelayRange and refuses any other text. PageDelay draws pauses from such a
 * range using a seedable generator.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <set>

#include "capture/collect/PageDelay.h"

namespace trawlbox {
namespace {

using namespace std::chrono_literals;

struct DelayCase {
  const char* name;
  const char* text;
  // nullopt when the text must be refused.
  std::optional<PageDelayRange> range;
};

// A single number gives equal bounds, and 3600 is the largest accepted. Reversed bounds, signs,
// units, a third part and a bare point are all refused.
const DelayCase kDelayCases[] = {
    {"whole_seconds", "2", PageDelayRange{2, 2}},
    {"fraction", "0.5", PageDelayRange{0.5, 0.5}},
    {"zero", "0", PageDelayRange{0, 0}},
    {"range", "1.5-4", PageDelayRange{1.5, 4}},
    {"equal_bounds", "0.5-0.5", PageDelayRange{0.5, 0.5}},
    {"leading_point", ".5", PageDelayRange{0.5, 0.5}},
    {"the_most", "3600", PageDelayRange{3600, 3600}},
    {"empty", "", std::nullopt},
    {"too_long", "3601", std::nullopt},
    {"reversed", "4-1", std::nullopt},
    {"negative", "-1", std::nullopt},
    {"open_range", "1-", std::nullopt},
    {"word", "slow", std::nullopt},
    {"two_points", "1.2.3", std::nullopt},
    {"unit", "2s", std::nullopt},
    {"three_parts", "1-2-3", std::nullopt},
    {"only_a_point", ".", std::nullopt},
};

// Test names and failure reports show the case by its name.
void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.name; }

class PageDelayParseTest : public ::testing::TestWithParam<DelayCase> {};

TEST_P(PageDelayParseTest, Reads) { EXPECT_EQ(ParsePageDelay(GetParam().text), GetParam().range); }

INSTANTIATE_TEST_SUITE_P(Texts, PageDelayParseTest, ::testing::ValuesIn(kDelayCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageDelayTest, PausesStayInTheRangeAndVary) {
  // Seed 42 fixes the draws. Each of 200 draws from 0.5 to 1.5 seconds must land within 500 to
  // 1500 ms, and together they must give more than 50 distinct millisecond values.
  PageDelay delay({0.5, 1.5}, 42);
  std::set<long> seen;
  for (int i = 0; i < 200; ++i) {
    const auto pause = delay.Next();
    EXPECT_GE(pause, 500ms);
    EXPECT_LE(pause, 1500ms);
    seen.insert(static_cast<long>(pause.count()));
  }
  EXPECT_GT(seen.size(), 50u) << "the pauses are drawn, not fixed";
  EXPECT_EQ(PageDelay({0.5, 0.5}).Next(), 500ms);
  // A default range gives a zero pause.
  EXPECT_EQ(PageDelay({}).Next(), 0ms);
}

}  // namespace
}  // namespace trawlbox
