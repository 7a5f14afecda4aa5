// A server's Retry-After header: whatever the text, the wait is either refused or a
// non-negative number of seconds, and the wait honoured is never longer than the cap.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "capture/download/RetryAfter.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
  if (const auto wait = trawlbox::ParseRetryAfter(value, now)) {
    FUZZ_CHECK(*wait >= std::chrono::seconds(0));
  }
  for (const long status : {429L, 503L}) {
    if (const auto wait = trawlbox::RetryAfterWait(status, value, now)) {
      FUZZ_CHECK(*wait >= std::chrono::seconds(0) && *wait <= trawlbox::kMaxRetryAfter);
    }
  }
  return 0;
}
