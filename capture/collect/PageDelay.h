// The pause a lane makes before each page.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>

namespace trawlbox {

// The pause before each page a lane opens: a random time from `minSeconds` to `maxSeconds`
// (equal bounds: always that time; both 0: no pause).
struct PageDelayRange {
  double minSeconds = 0;
  double maxSeconds = 0;
  bool operator==(const PageDelayRange&) const = default;
};

// The longest pause asked for (an hour).
inline constexpr double kMaxPageDelaySeconds = 3600;

// Reads "SECONDS" or "MIN-MAX" (decimal numbers, 0 <= MIN <= MAX <= kMaxPageDelaySeconds);
// nothing for anything else.
std::optional<PageDelayRange> ParsePageDelay(std::string_view text);

// Draws the pauses of one run. Main thread.
class PageDelay {
 public:
  explicit PageDelay(PageDelayRange range, std::uint64_t seed = std::random_device{}());

  // The next pause, in whole milliseconds within the range.
  std::chrono::milliseconds Next();

 private:
  PageDelayRange range_;
  std::mt19937_64 random_;
};

}  // namespace trawlbox
