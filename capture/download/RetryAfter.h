// The wait a server's Retry-After header asks for.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace trawlbox {

// The longest wait a server's Retry-After is honoured with.
inline constexpr std::chrono::seconds kMaxRetryAfter{120};

// The wait a Retry-After header value asks for, measured from `now`: a whole number of
// seconds, or an HTTP date (IMF-fixdate "Sun, 06 Nov 1994 08:49:37 GMT", the obsolete
// "Sunday, 06-Nov-94 08:49:37 GMT" and asctime "Sun Nov  6 08:49:37 1994" forms), a date in
// the past giving 0. Surrounding blanks are allowed; nothing for any other text. Pure.
std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value,
                                                    std::chrono::system_clock::time_point now);

// The wait an answer asks for before the same request is made again: only HTTP 429 (too many
// requests) and 503 (unavailable) with a usable Retry-After count, capped at kMaxRetryAfter.
std::optional<std::chrono::seconds> RetryAfterWait(long status,
                                                   std::optional<std::string_view> retryAfter,
                                                   std::chrono::system_clock::time_point now);

// What the attempts at one item have used so far.
struct RetryState {
  std::size_t pausesUsed = 0;
  bool retryAfterHonoured = false;
};

// The pause before the next attempt at an item whose attempt failed transiently, or nothing
// when the item has failed: the item's first Retry-After wait (`retryAfter`, from
// RetryAfterWait) takes the place of the next of the plain `pauses`, and is honoured even when
// those are used up, but only once per item; otherwise the plain pauses in turn.
std::optional<std::chrono::milliseconds> NextRetryPause(
    RetryState& state, const std::vector<std::chrono::milliseconds>& pauses,
    std::optional<std::chrono::seconds> retryAfter);

}  // namespace trawlbox
