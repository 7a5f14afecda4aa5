// The pause a lane makes before each page.
#include "capture/collect/PageDelay.h"

#include <cmath>
#include <string>

namespace trawlbox {
namespace {

// A plain decimal number: digits with at most one point, at least one digit.
std::optional<double> DecimalNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool point = false;
  bool digit = false;
  // There is no sign or exponent, so negative numbers are refused. "1." and ".5" pass, while "."
  // alone passes this loop but is refused below for having no digit.
  for (const char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digit) return std::nullopt;
  return std::stod(std::string(text));
}

}  // namespace

std::optional<PageDelayRange> ParsePageDelay(std::string_view text) {
  const std::size_t dash = text.find('-');
  const auto min = DecimalNumber(text.substr(0, dash));
  // Without a dash both bounds are the one number, so "2" gives {2, 2}. Text after the dash must
  // itself be dash-free, so "1-3-5" fails, and so does an empty text.
  const auto max = dash == std::string_view::npos ? min : DecimalNumber(text.substr(dash + 1));
  if (!min || !max || *min > *max || *max > kMaxPageDelaySeconds) return std::nullopt;
  return PageDelayRange{*min, *max};
}

PageDelay::PageDelay(PageDelayRange range, std::uint64_t seed) : range_(range), random_(seed) {}

std::chrono::milliseconds PageDelay::Next() {
  // Min is rounded up and max down so that a drawn pause stays within the range. Bounds with no
  // whole millisecond between them, or equal ones, end at the check below, which gives min:
  // 1.5-1.5 gives 1500 ms.
  const auto min = static_cast<std::int64_t>(std::ceil(range_.minSeconds * 1000));
  const auto max = static_cast<std::int64_t>(std::floor(range_.maxSeconds * 1000));
  if (max <= min) return std::chrono::milliseconds(min);
  return std::chrono::milliseconds(std::uniform_int_distribution<std::int64_t>(min, max)(random_));
}

}  // namespace trawlbox
