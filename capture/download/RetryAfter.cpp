// The wait a server's Retry-After header asks for.
#include "capture/download/RetryAfter.h"

#include <array>
#include <charconv>
#include <string>

namespace trawlbox {
namespace {

using std::chrono::system_clock;

// Strips spaces and tabs from both ends; text that is empty or all blanks gives an empty view,
// which ParseRetryAfter then refuses.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Reads the characters of `text` from `at` on, one field at a time.
class Fields {
 public:
  explicit Fields(std::string_view text) : text_(text) {}

  // Moves the cursor only on a match, so a failed try leaves the position for another. The cursor
  // only ever grows by what matched, so it never passes the end.
  bool Literal(std::string_view expected) {
    if (text_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }
  // Exactly `digits` digits (a blank may stand for a leading zero when `padded`).
  std::optional<int> Number(std::size_t digits, bool padded = false) {
    // Checks the bounds before reading, and returns early inside the loop on a bad character, so a
    // failed Number leaves the cursor where it was.
    if (at_ + digits > text_.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
      const char c = text_[at_ + i];
      // A blank counts as a zero only before the last digit and while nothing nonzero has come: "
      // 6" reads as 6, while "  " and "6 " fail.
      if (c == ' ' && padded && i + 1 < digits && value == 0) continue;
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    at_ += digits;
    return value;
  }
  // One of the names; its index.
  template <std::size_t N>
  std::optional<int> Name(const std::array<std::string_view, N>& names) {
    // Tries the names in order and takes the first that matches.
    for (std::size_t i = 0; i < N; ++i) {
      if (Literal(names[i])) return static_cast<int>(i);
    }
    return std::nullopt;
  }
  bool AtEnd() const { return at_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kLongDays = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// Seconds, so that any four-digit year fits.
using Seconds = std::chrono::sys_seconds;

// date.ok() refuses impossible days such as February 30 and months outside 1 to 12.
std::optional<Seconds> TimeOf(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  const year_month_day date{std::chrono::year(year),
                            std::chrono::month(static_cast<unsigned>(month)),
                            std::chrono::day(static_cast<unsigned>(day))};
  // 60: a leap second.
  if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  // A leap second is added on like any other, so 23:59:60 gives 00:00:00 of the next day.
  return sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
}

// "hh:mm:ss"
bool Clock(Fields& fields, int& hour, int& minute, int& second) {
  // The outputs are written only when all three fields have been read.
  const auto h = fields.Number(2);
  if (!h || !fields.Literal(":")) return false;
  const auto m = fields.Number(2);
  if (!m || !fields.Literal(":")) return false;
  const auto s = fields.Number(2);
  if (!s) return false;
  hour = *h;
  minute = *m;
  second = *s;
  return true;
}

std::optional<Seconds> ParseHttpDate(std::string_view text) {
  int hour = 0;
  int minute = 0;
  int second = 0;
  {  // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT"
    Fields f(text);
    // Each form starts over with its own cursor. "Sunday, ..." matches "Sun" here, but ", " then
    // fails, so it falls through to the RFC 850 form. Once a form's day name and separator have
    // matched, any later mismatch returns nothing without trying the other forms.
    if (f.Name(kDays) && f.Literal(", ")) {
      const auto day = f.Number(2);
      if (!day || !f.Literal(" ")) return std::nullopt;
      const auto month = f.Name(kMonths);
      if (!month || !f.Literal(" ")) return std::nullopt;
      const auto year = f.Number(4);
      if (!year || !f.Literal(" ") || !Clock(f, hour, minute, second) || !f.Literal(" GMT") ||
          !f.AtEnd()) {
        return std::nullopt;
      }
      // kMonths is zero-based, so "Nov" (index 10) becomes month 11.
      return TimeOf(*year, *month + 1, *day, hour, minute, second);
    }
  }
  {  // RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT"
    Fields f(text);
    if (f.Name(kLongDays) && f.Literal(", ")) {
      const auto day = f.Number(2);
      if (!day || !f.Literal("-")) return std::nullopt;
      const auto month = f.Name(kMonths);
      if (!month || !f.Literal("-")) return std::nullopt;
      const auto shortYear = f.Number(2);
      if (!shortYear || !f.Literal(" ") || !Clock(f, hour, minute, second) || !f.Literal(" GMT") ||
          !f.AtEnd()) {
        return std::nullopt;
      }
      // Two-digit years: 70 to 99 are 1970 to 1999, the rest this century.
      const int year = *shortYear >= 70 ? 1900 + *shortYear : 2000 + *shortYear;
      return TimeOf(year, *month + 1, *day, hour, minute, second);
    }
  }
  {  // asctime: "Sun Nov  6 08:49:37 1994"
    Fields f(text);
    // The asctime form shares the short day names with IMF-fixdate and is told apart by the lone
    // blank after the name.
    if (f.Name(kDays) && f.Literal(" ")) {
      const auto month = f.Name(kMonths);
      if (!month || !f.Literal(" ")) return std::nullopt;
      // The day may be padded with a blank, as in "Nov  6".
      const auto day = f.Number(2, true);
      if (!day || !f.Literal(" ") || !Clock(f, hour, minute, second) || !f.Literal(" ")) {
        return std::nullopt;
      }
      const auto year = f.Number(4);
      if (!year || !f.AtEnd()) return std::nullopt;
      return TimeOf(*year, *month + 1, *day, hour, minute, second);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value,
                                                    system_clock::time_point now) {
  value = Trimmed(value);
  if (value.empty()) return std::nullopt;
  // Only bare digits are read as seconds; "+5", "-1" and "1.5" go to the date reader and fail
  // there.
  if (value.find_first_not_of("0123456789") == std::string_view::npos) {
    std::int64_t seconds = 0;
    const auto parsed = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // A number too big to hold is as good as "very long": the cap applies anyway.
    if (parsed.ec == std::errc::result_out_of_range) return std::chrono::seconds::max();
    return std::chrono::seconds(seconds);
  }
  const auto date = ParseHttpDate(value);
  if (!date) return std::nullopt;
  // Flooring `now` keeps the difference whole: a date of 10:00:05 against a now of 10:00:03.7
  // gives 2 seconds.
  const Seconds from = std::chrono::floor<std::chrono::seconds>(now);
  if (*date <= from) return std::chrono::seconds(0);
  return *date - from;
}

std::optional<std::chrono::seconds> RetryAfterWait(long status,
                                                   std::optional<std::string_view> retryAfter,
                                                   system_clock::time_point now) {
  // Every other status gives nothing, and so does a missing header, whatever the header would say.
  if ((status != 429 && status != 503) || !retryAfter) return std::nullopt;
  const auto wait = ParseRetryAfter(*retryAfter, now);
  if (!wait) return std::nullopt;
  // For example, a Retry-After of 600 seconds, or seconds::max from an overflowing number, becomes
  // 120 seconds.
  return std::min(*wait, kMaxRetryAfter);
}

std::optional<std::chrono::milliseconds> NextRetryPause(
    RetryState& state, const std::vector<std::chrono::milliseconds>& pauses,
    std::optional<std::chrono::seconds> retryAfter) {
  // The first Retry-After uses up one plain pause, if any are left, and every later Retry-After is
  // ignored. With pauses {1s, 2s}, failures that bring Retry-After 30s, then nothing, then nothing
  // give 30000 ms, 2 s, and then no pause.
  if (retryAfter && !state.retryAfterHonoured) {
    state.retryAfterHonoured = true;
    if (state.pausesUsed < pauses.size()) ++state.pausesUsed;
    return std::chrono::duration_cast<std::chrono::milliseconds>(*retryAfter);
  }
  if (state.pausesUsed >= pauses.size()) return std::nullopt;
  return pauses[state.pausesUsed++];
}

}  // namespace trawlbox
