#pragma once

#include <chrono>

#include "capture/download/CurlDownloader.h"

namespace trawlbox::test {

// The program's download limits, with the waits shortened so that a stalled server costs a
// second and a failed attempt is repeated at once.
inline DownloadLimits QuickLimits() {
  using namespace std::chrono_literals;
  DownloadLimits limits;
  limits.connectTimeout = 2000ms;
  limits.lowSpeedTime = 1s;
  limits.retryPauses = {0ms, 0ms};
  return limits;
}

}  // namespace trawlbox::test
