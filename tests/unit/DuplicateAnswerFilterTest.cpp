/*
 * Table-driven tests check that DuplicateAnswerFilter::IsTwin flags a report as a twin only when
 * the same address and body came earlier through the other path, within 30 seconds, and was not
 * already matched. Each table case feeds its reports in order to one fresh filter and compares
 * every result with the expected drop flag. A separate test checks that old reports are forgotten
 * once kCapacity newer ones arrive.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "capture/pagedata/DuplicateAnswerFilter.h"

namespace trawlbox {
namespace {

using Path = DuplicateAnswerFilter::Path;
constexpr Path R = Path::ResourceData;
constexpr Path P = Path::PageScript;

struct Report {
  Path path;
  std::string address;
  std::string body;
  // Seconds after the test's start time; the 30 and 31 second cases mark the edge of the window.
  int atSeconds = 0;
  // Expected result of IsTwin for this report: true means it is a twin and is dropped.
  bool dropped;
};

struct FilterCase {
  std::string name;
  std::vector<Report> reports;
};

const std::string kA = "https://api.m.jd.com/?appid=pc-item-soa&functionId=x";
const std::string kB = "https://thor.weidian.com/detail/getItemSkuInfo/1.0";

// In TwoRealRequestsInterleaved, the two resource reports pair with only two of the three page
// reports, so the third page report passes.
const std::vector<FilterCase> kCases = {
    {"OnePathOnlyAlwaysPasses", {{R, kA, "{1}", 0, false}, {R, kA, "{1}", 1, false}}},
    {"PageAfterResourceIsDropped", {{R, kA, "{1}", 0, false}, {P, kA, "{1}", 1, true}}},
    {"ResourceAfterPageIsDropped", {{P, kA, "{1}", 0, false}, {R, kA, "{1}", 1, true}}},
    {"EachTwinConsumesItsEntry",
     {{R, kA, "{1}", 0, false},
      {P, kA, "{1}", 0, true},
      {P, kA, "{1}", 1, false},
      {R, kA, "{1}", 1, true}}},
    {"TwoRealRequestsInterleaved",
     {{R, kA, "{1}", 0, false},
      {R, kA, "{1}", 0, false},
      {P, kA, "{1}", 1, true},
      {P, kA, "{1}", 1, true},
      {P, kA, "{1}", 1, false}}},
    {"OtherBodyIsNoTwin", {{R, kA, "{1}", 0, false}, {P, kA, "{2}", 0, false}}},
    {"OtherAddressIsNoTwin", {{R, kA, "{1}", 0, false}, {P, kB, "{1}", 0, false}}},
    {"LateTwinPasses", {{R, kA, "{1}", 0, false}, {P, kA, "{1}", 31, false}}},
    {"TwinWithinTheWindowIsDropped", {{R, kA, "{1}", 0, false}, {P, kA, "{1}", 30, true}}},
};

// Test names and failure reports show the case by its name.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class DuplicateAnswerFilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(DuplicateAnswerFilterTable, DropsOnlyTwinsFromTheOtherPath) {
  DuplicateAnswerFilter filter;
  // Starting an hour past the clock's zero keeps every case's times above that point.
  const auto start = DuplicateAnswerFilter::Clock::time_point{} + std::chrono::hours(1);
  int index = 0;
  for (const Report& report : GetParam().reports) {
    EXPECT_EQ(filter.IsTwin(report.path, report.address, report.body,
                            start + std::chrono::seconds(report.atSeconds)),
              report.dropped)
        << "report " << index;
    ++index;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DuplicateAnswerFilterTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(DuplicateAnswerFilter, RemembersABoundedNumberOfReports) {
  DuplicateAnswerFilter filter;
  const auto now = DuplicateAnswerFilter::Clock::now();
  filter.IsTwin(R, kA, "first", now);
  // These kCapacity reports for kB push the first kA report out. The last check needs kCapacity
  // above 63 so that "63" is still held.
  for (std::size_t i = 0; i < DuplicateAnswerFilter::kCapacity; ++i) {
    filter.IsTwin(R, kB, std::to_string(i), now);
  }
  EXPECT_FALSE(filter.IsTwin(P, kA, "first", now));  // forgotten: reported again
  EXPECT_TRUE(filter.IsTwin(P, kB, "63", now));
}

}  // namespace
}  // namespace trawlbox
