/*
 * Checks how a Retry-After value, given either as seconds or as one of the three HTTP date forms,
 * becomes a wait measured from a fixed now. It also checks which statuses honour that wait and how
 * it is capped. The last test shows how NextRetryPause mixes one server wait into the plain pause
 * list kept in a RetryState.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "capture/download/RetryAfter.h"

namespace trawlbox {
namespace {

using namespace std::chrono_literals;
using std::chrono::system_clock;

// 1994-11-06 08:49:00 UTC.
const system_clock::time_point kNow = system_clock::time_point(784111740s);

// wait is std::nullopt where the value must be refused.
struct ParseCase {
  const char* name;
  const char* value;
  std::optional<std::chrono::seconds> wait;
};

// Worked values: "08:49:37" against kNow at 08:49:00 gives 37s, and the next day at 08:49:00 gives
// exactly 86400s. A date already past gives 0s rather than a refusal, and a number too large for
// seconds gives seconds::max(). A two-digit year is read in the RFC 850 form but refused in the
// IMF form.
const ParseCase kParseCases[] = {
    {"seconds", "120", 120s},
    {"zero", "0", 0s},
    {"blanks_around", " \t7 ", 7s},
    {"huge_number", "99999999999999999999999", std::chrono::seconds::max()},
    {"imf_fixdate", "Sun, 06 Nov 1994 08:49:37 GMT", 37s},
    {"rfc850_date", "Sunday, 06-Nov-94 08:49:37 GMT", 37s},
    {"asctime_date", "Sun Nov  6 08:49:37 1994", 37s},
    {"next_day", "Mon, 07 Nov 1994 08:49:00 GMT", 86400s},
    {"date_in_the_past", "Sat, 05 Nov 1994 08:49:37 GMT", 0s},
    {"empty", "", std::nullopt},
    {"negative", "-5", std::nullopt},
    {"fraction", "1.5", std::nullopt},
    {"word", "soon", std::nullopt},
    {"date_without_gmt", "Sun, 06 Nov 1994 08:49:37", std::nullopt},
    {"no_such_month", "Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
    {"no_such_day", "Sun, 31 Nov 1994 08:49:37 GMT", std::nullopt},
    {"hour_too_big", "Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
    {"trailing_text", "Sun, 06 Nov 1994 08:49:37 GMT x", std::nullopt},
    {"short_year", "Sun, 06 Nov 94 08:49:37 GMT", std::nullopt},
};

// Test names and failure reports show the case by its name.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class RetryAfterParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RetryAfterParseTest, Reads) {
  EXPECT_EQ(ParseRetryAfter(GetParam().value, kNow), GetParam().wait);
}

INSTANTIATE_TEST_SUITE_P(Values, RetryAfterParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only 429 and 503 count; 500 and 404 with the same value give nothing. At or beyond
// kMaxRetryAfter the result is kMaxRetryAfter, including the saturated huge number.
TEST(RetryAfterTest, OnlyTooManyRequestsAndUnavailableCountAndTheWaitIsCapped) {
  EXPECT_EQ(RetryAfterWait(429, "3", kNow), 3s);
  EXPECT_EQ(RetryAfterWait(503, "Sun, 06 Nov 1994 08:49:37 GMT", kNow), 37s);
  EXPECT_EQ(RetryAfterWait(429, "86400", kNow), kMaxRetryAfter);
  EXPECT_EQ(RetryAfterWait(503, "99999999999999999999999", kNow), kMaxRetryAfter);
  EXPECT_EQ(RetryAfterWait(500, "3", kNow), std::nullopt);
  EXPECT_EQ(RetryAfterWait(404, "3", kNow), std::nullopt);
  EXPECT_EQ(RetryAfterWait(429, std::nullopt, kNow), std::nullopt);
  EXPECT_EQ(RetryAfterWait(429, "later", kNow), std::nullopt);
}

// With a server wait first, 5s replaces the 1000ms pause. The second call gets the plain 2000ms
// because only one wait per RetryState is honoured, and the list is then spent.
TEST(RetryAfterTest, TheServersWaitTakesOnePlainPausesPlaceOncePerItem) {
  const std::vector<std::chrono::milliseconds> pauses = {1000ms, 2000ms};
  RetryState state;
  EXPECT_EQ(NextRetryPause(state, pauses, 5s), 5000ms);
  EXPECT_EQ(NextRetryPause(state, pauses, 5s), 2000ms) << "only the first wait is honoured";
  EXPECT_EQ(NextRetryPause(state, pauses, std::nullopt), std::nullopt);

  RetryState plain;
  EXPECT_EQ(NextRetryPause(plain, pauses, std::nullopt), 1000ms);
  EXPECT_EQ(NextRetryPause(plain, pauses, std::nullopt), 2000ms);
  // After both plain pauses, a server wait still buys one more retry; the next call, with the wait
  // already used, ends the retries.
  EXPECT_EQ(NextRetryPause(plain, pauses, 3s), 3000ms) << "honoured after the plain pauses too";
  EXPECT_EQ(NextRetryPause(plain, pauses, 3s), std::nullopt);

  RetryState none;
  EXPECT_EQ(NextRetryPause(none, {}, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace trawlbox
