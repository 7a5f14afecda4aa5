#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/Downloader.h"

namespace trawlbox {

// Limits of one download. The defaults are the program's; tests shorten them.
struct DownloadLimits {
  std::chrono::milliseconds connectTimeout{15000};
  // A transfer slower than lowSpeedBytesPerSecond for lowSpeedTime is abandoned, so a stalled
  // server cannot hold a capture that can only stop between items.
  long lowSpeedBytesPerSecond = 1024;
  std::chrono::seconds lowSpeedTime{30};
  // The whole-transfer rule on top of it: a transfer whose average since its start is below
  // minAverageBytesPerSecond once averageGraceTime has passed is abandoned, so a server that
  // trickles just above the low-speed limit cannot hold one item for days.
  std::int64_t minAverageBytesPerSecond = 10 * 1024;
  std::chrono::seconds averageGraceTime{60};
  long maxRedirects = 10;
  // A body longer than this fails the download (nothing is kept), so no server can fill the
  // disk with one endless answer.
  std::int64_t maxFileBytes = std::int64_t{4} << 30;
  // Pauses before the further attempts after a transient failure (time-out, reset, HTTP 429
  // or 5xx); one attempt more than pauses in all. An answer 429 or 503 with Retry-After
  // replaces the next pause by the wait it asks for (at most kMaxRetryAfter), once per item,
  // also when the pauses are used up (NextRetryPause).
  std::vector<std::chrono::milliseconds> retryPauses{std::chrono::milliseconds(1000),
                                                     std::chrono::milliseconds(2000)};
};

// The worker's HTTP client on libcurl. One easy handle serves every download of the object's
// life, so connections to the same server are kept alive between items. Only http and https
// addresses are fetched, also across redirects; a status of 400 or more is a failure. The
// body is written to a temporary file beside the target and renamed over it on success.
// Proxies come from the environment (http_proxy, https_proxy, no_proxy), as libcurl does.
// Once `stopFlag` is set, a running transfer ends within about a second and fails without a
// further attempt, leaving nothing under the target's name.
// Not thread-safe: one object per worker thread.
class CurlDownloader final : public Downloader {
 public:
  explicit CurlDownloader(DownloadLimits limits = {},
                          std::shared_ptr<const std::atomic<bool>> stopFlag = nullptr);
  ~CurlDownloader() override;
  CurlDownloader(const CurlDownloader&) = delete;
  CurlDownloader& operator=(const CurlDownloader&) = delete;

  bool Download(const std::string& address, const std::string& path) override;

 private:
  enum class Outcome { Success, TransientFailure, Failure };
  // `retryAfter`: the wait a 429 or 503 answer asked for, when it did.
  Outcome Attempt(const std::string& address, const std::string& path,
                  std::optional<std::chrono::seconds>& retryAfter);
  // Waits, ending early once the stop flag is set.
  void Pause(std::chrono::milliseconds pause) const;

  struct Handle;
  bool Stopped() const { return stopFlag_ && stopFlag_->load(); }

  std::unique_ptr<Handle> handle_;
  DownloadLimits limits_;
  std::shared_ptr<const std::atomic<bool>> stopFlag_;
};

// True when the address starts with "http://" or "https://" (scheme in any letter case).
bool IsHttpAddress(const std::string& address);

// The whole-transfer rule: true when `bytes` received in `elapsed` since the transfer's start
// average below the limit and the grace time has passed. Pure.
bool IsTooSlowOnAverage(std::chrono::steady_clock::duration elapsed, std::int64_t bytes,
                        const DownloadLimits& limits);

}  // namespace trawlbox
