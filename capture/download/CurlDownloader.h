// The HTTP client on libcurl: parallel transfers with retries and limits.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "capture/download/Downloader.h"

namespace trawlbox {

// Limits of the downloads. The defaults are the program's; tests shorten them.
struct DownloadLimits {
  std::chrono::milliseconds connectTimeout{15000};
  // A transfer slower than lowSpeedBytesPerSecond for lowSpeedTime is abandoned, so a stalled
  // server cannot hold a capture. A transfer that waits for its turn to be stored does not
  // count as slow.
  long lowSpeedBytesPerSecond = 1024;
  std::chrono::seconds lowSpeedTime{30};
  // The whole-transfer rule on top of it: a transfer whose average since its start is below
  // minAverageBytesPerSecond once averageGraceTime has passed is abandoned, so a server that
  // trickles just above the low-speed limit cannot hold one item for days. Time a transfer
  // waits for its turn to be stored does not count.
  std::int64_t minAverageBytesPerSecond = 10 * 1024;
  std::chrono::seconds averageGraceTime{60};
  // A transfer that should be receiving but has taken no byte for this long fails, whatever
  // held it (time it waits for its turn to be stored does not count).
  std::chrono::seconds maxSilence{60};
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
  // Transfers at once, in all and to one host: as a browser fetches a page's pictures, which
  // opens up to six connections to one host over HTTP/1.1. Fewer to one host makes a product
  // whose files all come from one picture server wait a round trip per four files instead of
  // per six, which at internet latency is most of a capture's time.
  int maxTransfers = 6;
  int maxTransfersPerHost = 6;
};

// The worker's HTTP client on libcurl's multi interface. Transfers of one Fetch run at once up
// to the limits, multiplexed over HTTP/2 where a server offers it; connections are kept
// between transfers and between calls, and when the object ends they are kept (a few
// downloaders' worth) for the next downloader of the process, on whichever thread. A transfer
// starts only while it is fewer than maxTransfers places behind the first one still running,
// so what waits to be stored stays bounded. At most maxTransfersPerHost run to one host, except
// that the first transfer not yet ended (a further attempt of it too) may always start: the ones
// behind it may be paused, waiting for it, with their connections held. Only http and https
// addresses are fetched, also across redirects; a status of 400 or more is a failure. Proxies come
// from the environment (http_proxy, https_proxy, no_proxy), as libcurl does. A transfer that waits
// before a further attempt does not hold the others. Once `stopFlag` is set, Fetch abandons
// its transfers (also those waiting for a further attempt) and returns within about a second.
// Not thread-safe: one object per worker thread.
class CurlDownloader final : public Downloader {
 public:
  explicit CurlDownloader(DownloadLimits limits = {},
                          std::shared_ptr<const std::atomic<bool>> stopFlag = nullptr);
  ~CurlDownloader() override;
  CurlDownloader(const CurlDownloader&) = delete;
  CurlDownloader& operator=(const CurlDownloader&) = delete;

  void Fetch(std::span<const Transfer> transfers, const Finished& finished) override;
  std::int64_t MaxFileBytes() const override { return limits_.maxFileBytes; }

 private:
  struct Handles;
  class Run;
  static std::unique_ptr<Handles> TakeKeptHandles();
  static void KeepHandles(std::unique_ptr<Handles> handles);
  static std::vector<std::unique_ptr<Handles>>& KeptHandles();
  bool Stopped() const { return stopFlag_ && stopFlag_->load(); }

  std::unique_ptr<Handles> handles_;
  DownloadLimits limits_;
  std::shared_ptr<const std::atomic<bool>> stopFlag_;
};

// True when the address starts with "http://" or "https://" (scheme in any letter case).
bool IsHttpAddress(const std::string& address);

// The whole-transfer rule: true when `bytes` received in `elapsed` since the transfer's start
// average below the limit and the grace time has passed. Pure.
bool IsTooSlowOnAverage(std::chrono::steady_clock::duration elapsed, std::int64_t bytes,
                        const DownloadLimits& limits);

// The host part of an http or https address as transfers are counted per host: the text
// between "//" and the next "/", "?" or "#" (port and letter case included). Pure.
std::string TransferHostKey(const std::string& address);

}  // namespace trawlbox
