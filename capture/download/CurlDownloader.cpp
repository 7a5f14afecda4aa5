// The HTTP client on libcurl: parallel transfers with retries and limits.
#include "capture/download/CurlDownloader.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "base/TextUnits.h"
#include "capture/download/RetryAfter.h"

namespace trawlbox {

namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;

struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;

// How long one wait for network activity may last: the stop flag is looked at in between.
constexpr int kPollMilliseconds = 200;
// libcurl hands the body over in pieces of up to this size.
constexpr long kReceiveBufferBytes = 128 * 1024;

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The certificate authorities every transfer of the program trusts: the ones libcurl would
// load itself (its CA bundle and folder), read once for the whole process. libcurl reads them
// again for every multi handle, that is for every capture's download, and with OpenSSL 3 that
// costs about 20 ms of CPU each time, most of what a capture of a few pictures spends. Null
// when they cannot be read: libcurl then reads them itself, as before.
X509_STORE* SharedTrustStore() {
  static X509_STORE* const store = []() -> X509_STORE* {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info == nullptr || (info->cainfo == nullptr && info->capath == nullptr)) return nullptr;
    X509_STORE* loaded = X509_STORE_new();
    if (loaded == nullptr) return nullptr;
    bool any = false;
    if (info->cainfo != nullptr) any = X509_STORE_load_file(loaded, info->cainfo) == 1;
    if (info->capath != nullptr) any = X509_STORE_load_path(loaded, info->capath) == 1 || any;
    if (!any) {
      X509_STORE_free(loaded);
      return nullptr;
    }
    return loaded;  // kept for the life of the process
  }();
  return store;
}

// Gives a transfer's TLS context the shared trust store (OpenSSL counts its users).
CURLcode UseSharedTrustStore(CURL*, void* context, void*) {
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(context), SharedTrustStore());
  return CURLE_OK;
}

// The transfer verifies servers against the shared trust store instead of loading its own;
// left as libcurl has it when the store could not be read or libcurl's TLS is not OpenSSL.
void TrustSharedStore(CURL* easy) {
  if (SharedTrustStore() == nullptr) return;
  if (curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &UseSharedTrustStore) != CURLE_OK) return;
  curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
}

bool IsTransient(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:  // connect time-out and the low-speed abort
    case CURLE_RECV_ERROR:          // connection reset while receiving
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:  // a multiplexed connection that broke
    case CURLE_HTTP2_STREAM:
      return true;
    default:
      return false;
  }
}

bool IsTransientStatus(long status) { return status == 429 || (status >= 500 && status <= 599); }

// Keeps the Retry-After header of the last answer (a redirect's answer is followed by the
// next one's headers, which start with their status line).
std::size_t KeepRetryAfter(char* data, std::size_t size, std::size_t count, void* user) {
  auto* retryAfter = static_cast<std::optional<std::string>*>(user);
  const std::string_view line(data, size * count);
  constexpr std::string_view kName = "retry-after:";
  if (line.starts_with("HTTP/")) {
    retryAfter->reset();
  } else if (line.size() >= kName.size()) {
    if (AsciiLower(line.substr(0, kName.size())) == kName) {
      std::string_view value = line.substr(kName.size());
      while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) {
        value.remove_suffix(1);
      }
      *retryAfter = std::string(value);
    }
  }
  return size * count;
}

}  // namespace

struct CurlDownloader::Handles {
  MultiPtr multi;
  std::vector<EasyPtr> spare;  // handles of ended transfers, reset and used again
};

// Multi handles of downloaders that have ended, with the connections they keep open (and
// their TLS sessions), for the next downloader of the process. Every capture has a downloader
// of its own, on its own thread; without these, each capture connected anew to hosts the one
// before had just fetched from: a TCP connection, a proxy tunnel and a full TLS handshake per
// connection and page, for the program and for the server alike. A multi handle is used by
// one downloader (one thread) at a time; the lock hands it over. At most kKeptHandles are
// kept: as many as downloaders ended at once, which is about the captures that run at once.
namespace {
constexpr std::size_t kKeptHandles = 8;
std::mutex keptHandlesLock;
}  // namespace

std::vector<std::unique_ptr<CurlDownloader::Handles>>& CurlDownloader::KeptHandles() {
  // Never destroyed: a worker thread may still end after the program's static objects went.
  static auto* const kept = new std::vector<std::unique_ptr<Handles>>();
  return *kept;
}

std::unique_ptr<CurlDownloader::Handles> CurlDownloader::TakeKeptHandles() {
  const std::lock_guard lock(keptHandlesLock);
  auto& kept = KeptHandles();
  if (kept.empty()) return nullptr;
  std::unique_ptr<Handles> handles = std::move(kept.back());
  kept.pop_back();
  return handles;
}

void CurlDownloader::KeepHandles(std::unique_ptr<Handles> handles) {
  if (!handles || !handles->multi) return;
  {
    const std::lock_guard lock(keptHandlesLock);
    auto& kept = KeptHandles();
    if (kept.size() < kKeptHandles) {
      kept.push_back(std::move(handles));
      return;
    }
  }
  // Easy handles go before the multi handle that held their connections.
  handles->spare.clear();
}

// One Fetch: the transfers' states and the loop that drives them.
class CurlDownloader::Run {
 public:
  Run(CurlDownloader& owner, std::span<const Transfer> transfers, const Finished& finished)
      : owner_(owner),
        limits_(owner.limits_),
        multi_(owner.handles_->multi.get()),
        transfers_(transfers),
        finished_(finished),
        items_(transfers.size()),
        wanted_(transfers.size()) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      items_[i].run = this;
      items_[i].index = i;
    }
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  void Go() {
    while (true) {
      if (owner_.Stopped()) break;
      StartDue();
      if (firstOpen_ >= wanted_) return;  // every wanted transfer was told of
      int active = 0;
      curl_multi_perform(multi_, &active);
      const std::size_t endedBefore = ended_;
      TakeEndedTransfers();
      EndSilentTransfers();
      if (firstOpen_ >= wanted_ || owner_.Stopped()) break;
      // A transfer that ended makes room: the next ones start before any wait.
      if (ended_ == endedBefore) curl_multi_poll(multi_, nullptr, 0, PollTimeout(), nullptr);
    }
    AbandonFrom(0);
  }

 private:
  enum class State { Waiting, Running, Retrying, Ended };

  struct Item {
    Run* run = nullptr;
    std::size_t index = 0;
    State state = State::Waiting;
    std::size_t address = 0;  // which of the transfer's addresses is tried
    RetryState retries;       // what the attempts at that address have used
    Clock::time_point retryAt;
    std::optional<std::string> retryAfter;  // the last answer's Retry-After header
    EasyPtr easy;
    std::string host;
    std::int64_t left = 0;        // bytes the size limit still allows
    bool paused = false;          // its sink asked it to wait
    Clock::time_point start;      // of the attempt
    Clock::time_point pausedAt;   // when it last began to wait
    Clock::duration pausedFor{};  // how long the attempt has waited in all
    Clock::time_point heardAt;    // its start, its last byte taken or the end of its wait
    bool refused = false;         // its sink or the size limit refused the body
    // A transfer of a part: what to drop before the part and what is left of it, once the
    // answer's status tells whether the server sent the part (206) or the whole body.
    bool rangeKnown = false;
    std::uint64_t rangeSkip = 0;
    std::uint64_t rangeLeft = 0;
    bool rangeDone = false;  // the whole part is in the sink: the rest is not wanted
    std::string failure;     // why the last attempt failed
  };

  // Returning less than was given makes libcurl fail the transfer (CURLE_WRITE_ERROR).
  static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* item = static_cast<Item*>(user);
    const std::size_t bytes = size * count;
    if (static_cast<std::uint64_t>(bytes) > static_cast<std::uint64_t>(item->left)) {
      item->refused = true;
      item->failure = kLargerThanSizeLimit;
      return 0;
    }
    std::string_view part(data, bytes);
    std::uint64_t skipped = 0;
    const std::optional<ByteRange>& range = item->run->transfers_[item->index].range;
    if (range) {
      if (!item->rangeKnown) {
        long status = 0;
        curl_easy_getinfo(item->easy.get(), CURLINFO_RESPONSE_CODE, &status);
        item->rangeKnown = true;
        // An error page is passed on whole (the transfer fails on its status anyway).
        const bool whole = status == 200;
        item->rangeSkip = whole ? range->offset : 0;
        item->rangeLeft = status < 400 ? range->length : UINT64_MAX;
      }
      skipped = std::min<std::uint64_t>(item->rangeSkip, part.size());
      part.remove_prefix(skipped);
      part = part.substr(0, std::min<std::uint64_t>(item->rangeLeft, part.size()));
    }
    const BodySink::Take taken =
        part.empty() ? BodySink::Take::All : item->run->transfers_[item->index].sink->Write(part);
    switch (taken) {
      case BodySink::Take::All:
        item->left -= static_cast<std::int64_t>(bytes);
        if (bytes > 0) item->heardAt = Clock::now();
        if (range) {
          item->rangeSkip -= skipped;
          item->rangeLeft -= part.size();
          if (item->rangeLeft == 0) {
            item->rangeDone = true;  // the part is whole: the rest of the body is not fetched
            return 0;
          }
        }
        return bytes;
      case BodySink::Take::Later:
        item->paused = true;
        item->pausedAt = Clock::now();
        return CURL_WRITEFUNC_PAUSE;
      case BodySink::Take::Refuse:
        break;
    }
    item->refused = true;
    item->failure = "the body could not be stored";
    return 0;
  }

  // libcurl calls this about once a second even while no data arrives; a non-zero answer ends
  // the transfer (CURLE_ABORTED_BY_CALLBACK, no further attempt).
  static int OnProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    const auto* item = static_cast<const Item*>(user);
    if (item->paused) return 0;
    const Clock::duration elapsed = Clock::now() - item->start - item->pausedFor;
    return IsTooSlowOnAverage(elapsed, static_cast<std::int64_t>(received), item->run->limits_) ? 1
                                                                                                : 0;
  }

  int PollTimeout() const {
    if (running_ > 0) return kPollMilliseconds;
    auto wait = std::chrono::milliseconds(kPollMilliseconds);
    const Clock::time_point now = Clock::now();
    for (std::size_t i = firstOpen_; i < wanted_; ++i) {
      if (items_[i].state != State::Retrying) continue;
      wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::max(items_[i].retryAt - now, Clock::duration::zero())));
    }
    return static_cast<int>(wait.count());
  }

  // Whether transfer `i` may start an attempt now as far as its host is concerned: while its
  // host has fewer than maxTransfersPerHost transfers of this Fetch running, and always when
  // it is the first transfer not yet ended. Transfers behind the first may be paused until it
  // has ended (their sinks store in list order) and hold their connections meanwhile; the
  // first is never held behind them, so every Fetch gets on.
  bool HostAllows(std::size_t i) const {
    if (i == firstOpen_) return true;
    const std::vector<std::string>& addresses = transfers_[i].addresses;
    const std::size_t at = items_[i].address;
    if (at >= addresses.size() || !IsHttpAddress(addresses[at])) return true;  // ends at once
    const auto found = perHost_.find(TransferHostKey(addresses[at]));
    return found == perHost_.end() || found->second < limits_.maxTransfersPerHost;
  }

  // Starts what is due: further attempts whose pause is over, then new transfers in list
  // order while the limits and the window allow.
  void StartDue() {
    const Clock::time_point now = Clock::now();
    for (std::size_t i = firstOpen_; i < next_ && i < wanted_; ++i) {
      if (items_[i].state == State::Retrying && items_[i].retryAt <= now && HostAllows(i)) {
        Start(i);
      }
    }
    const auto window = static_cast<std::size_t>(std::max(1, limits_.maxTransfers));
    while (next_ < wanted_ && next_ < firstOpen_ + window && running_ < limits_.maxTransfers) {
      if (!HostAllows(next_)) break;
      Start(next_++);
    }
  }

  // An attempt that should be receiving (started and not waiting for its turn to be stored)
  // but has taken no byte for maxSilence fails, without a further attempt. libcurl's own
  // speed rule covers a transfer it is carrying; this one also covers an attempt that never
  // got that far, so no transfer can wait for ever.
  void EndSilentTransfers() {
    if (limits_.maxSilence <= Clock::duration::zero()) return;
    const Clock::time_point now = Clock::now();
    for (std::size_t i = firstOpen_; i < next_ && i < wanted_; ++i) {
      Item& item = items_[i];
      if (item.state != State::Running || item.paused || now - item.heardAt < limits_.maxSilence) {
        continue;
      }
      Release(item);
      ++ended_;
      item.failure = "no data for " + std::to_string(limits_.maxSilence.count()) + " s";
      Failed(i, false);
    }
  }

  void Start(std::size_t i) {
    Item& item = items_[i];
    const std::vector<std::string>& addresses = transfers_[i].addresses;
    if (item.address >= addresses.size()) return End(i, false);
    const std::string& address = addresses[item.address];
    // Only web addresses: a page must never get a local file (file:) or another protocol's
    // answer copied into the capture folder.
    if (!IsHttpAddress(address) || address.find('\0') != std::string::npos) {
      return Failed(i, false);
    }
    if (!transfers_[i].sink->Begin()) return End(i, false);

    if (!owner_.handles_->spare.empty()) {
      item.easy = std::move(owner_.handles_->spare.back());
      owner_.handles_->spare.pop_back();
      // Options are set anew for every transfer; the connections stay with the multi handle.
      curl_easy_reset(item.easy.get());
    } else {
      item.easy.reset(curl_easy_init());
    }
    CURL* easy = item.easy.get();
    if (easy == nullptr) return End(i, false);
    item.left = limits_.maxFileBytes;
    item.paused = false;
    item.start = Clock::now();
    item.pausedFor = Clock::duration::zero();
    item.heardAt = item.start;
    item.refused = false;
    item.rangeKnown = false;
    item.rangeSkip = 0;
    item.rangeLeft = 0;
    item.rangeDone = false;
    Configure(easy, address, item);
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
      owner_.handles_->spare.push_back(std::move(item.easy));
      return End(i, false);
    }
    item.state = State::Running;
    item.host = TransferHostKey(address);
    ++perHost_[item.host];
    ++running_;
  }

  void Configure(CURL* easy, const std::string& address, Item& item) const {
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &item);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, limits_.maxRedirects);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(limits_.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits_.lowSpeedBytesPerSecond);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits_.lowSpeedTime.count()));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Trawlbox/1.0");
    TrustSharedStore(easy);
    // HTTP/2 where the server offers it (over TLS, where the handshake tells), and there a new
    // transfer waits for a connection that can carry it rather than open one more. Plain http
    // is HTTP/1.1: waiting there would only hold transfers behind each other.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(easy, CURLOPT_PIPEWAIT, address.size() > 5 && address[4] != ':' ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    // A declared length over the limit fails at once; an undeclared one when it passes it.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(limits_.maxFileBytes));
    if (const std::optional<ByteRange>& range = transfers_[item.index].range;
        range && range->length > 0) {
      const std::string span =
          std::to_string(range->offset) + "-" + std::to_string(range->offset + range->length - 1);
      curl_easy_setopt(easy, CURLOPT_RANGE, span.c_str());  // libcurl copies the text
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Run::OnData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &item);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Run::OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &item);
    item.retryAfter.reset();
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &KeepRetryAfter);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &item.retryAfter);
  }

  void TakeEndedTransfers() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      Item* item = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &item);
      const CURLcode code = message->data.result;
      if (item == nullptr || item->state != State::Running) continue;
      long status = 0;
      curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
      const std::size_t i = item->index;
      const bool refused = item->refused;
      const bool partWhole = item->rangeDone && status < 400;
      const std::optional<ByteRange>& range = transfers_[item->index].range;
      const bool partShort =
          range && range->length > 0 && !item->rangeDone && code == CURLE_OK && status < 400;
      if (partShort) item->failure = "shorter than its byte range";
      Release(*item);
      ++ended_;
      if (partShort) {
        Failed(i, false);
      } else if ((code == CURLE_OK && status < 400) || partWhole) {
        End(i, true);
      } else if (refused) {
        Failed(i, false);
      } else if (code != CURLE_OK) {
        item->failure = code == CURLE_ABORTED_BY_CALLBACK ? "slower than the speed limit"
                                                          : curl_easy_strerror(code);
        Failed(i, IsTransient(code));
      } else {
        item->failure = "HTTP " + std::to_string(status);
        // An error page is never stored as a picture.
        const std::optional<std::string> header = items_[i].retryAfter;
        Failed(i, IsTransientStatus(status),
               RetryAfterWait(status, header, std::chrono::system_clock::now()));
      }
    }
  }

  // Takes the transfer's handle out of the multi handle and keeps it for later use.
  void Release(Item& item) {
    if (!item.easy) return;
    curl_multi_remove_handle(multi_, item.easy.get());
    owner_.handles_->spare.push_back(std::move(item.easy));
    if (item.state == State::Running) {
      --running_;
      if (--perHost_[item.host] <= 0) perHost_.erase(item.host);
    }
    item.state = State::Waiting;
  }

  // An attempt failed: the same address again after its pause when the failure may pass
  // (NextRetryPause: the plain pauses, or once the wait a Retry-After asked for), else the
  // next address at once, else the transfer has failed.
  void Failed(std::size_t i, bool transient,
              std::optional<std::chrono::seconds> retryAfter = std::nullopt) {
    Item& item = items_[i];
    const std::optional<std::chrono::milliseconds> pause =
        transient ? NextRetryPause(item.retries, limits_.retryPauses, retryAfter) : std::nullopt;
    if (pause) {
      item.state = State::Retrying;
      item.retryAt = Clock::now() + *pause;
    } else if (item.address + 1 < transfers_[i].addresses.size()) {
      ++item.address;
      item.retries = RetryState{};
      item.state = State::Retrying;
      item.retryAt = Clock::now();
    } else {
      End(i, false);
    }
  }

  void End(std::size_t i, bool ok) {
    Release(items_[i]);
    items_[i].state = State::Ended;
    while (firstOpen_ < items_.size() && items_[firstOpen_].state == State::Ended) ++firstOpen_;
    TransferEnd end{ok, ok ? std::string() : items_[i].failure, items_[i].address};
    if (!ok && end.reason.empty()) end.reason = "the transfer could not be started";
    const std::size_t wanted = finished_(i, end);
    if (wanted < wanted_) {
      AbandonFrom(wanted);
      wanted_ = wanted;
    }
    // The end of a transfer may let a waiting sink take its bytes now.
    for (std::size_t k = firstOpen_; k < next_ && k < wanted_; ++k) {
      Item& item = items_[k];
      if (item.state != State::Running || !item.paused) continue;
      item.paused = false;
      item.heardAt = Clock::now();
      item.pausedFor += item.heardAt - item.pausedAt;
      curl_easy_pause(item.easy.get(), CURLPAUSE_CONT);
    }
  }

  void AbandonFrom(std::size_t from) {
    for (std::size_t k = from; k < items_.size(); ++k) {
      Release(items_[k]);
      items_[k].state = State::Ended;
    }
  }

  CurlDownloader& owner_;
  const DownloadLimits& limits_;
  CURLM* multi_;
  std::span<const Transfer> transfers_;
  const Finished& finished_;
  std::vector<Item> items_;
  std::size_t wanted_;
  std::size_t next_ = 0;       // the first transfer never started
  std::size_t firstOpen_ = 0;  // the first transfer not yet ended
  int running_ = 0;
  std::size_t ended_ = 0;  // attempts that have ended
  std::map<std::string, int> perHost_;
};

bool IsHttpAddress(const std::string& address) {
  const std::string start = AsciiLower(std::string_view(address).substr(0, 8));
  return start.starts_with("http://") || start.starts_with("https://");
}

bool IsTooSlowOnAverage(std::chrono::steady_clock::duration elapsed, std::int64_t bytes,
                        const DownloadLimits& limits) {
  if (elapsed < limits.averageGraceTime || limits.minAverageBytesPerSecond <= 0) return false;
  const double seconds = std::chrono::duration<double>(elapsed).count();
  return static_cast<double>(bytes) <
         static_cast<double>(limits.minAverageBytesPerSecond) * seconds;
}

std::string TransferHostKey(const std::string& address) {
  const std::size_t slashes = address.find("//");
  if (slashes == std::string::npos) return "";
  const std::size_t start = slashes + 2;
  const std::size_t end = address.find_first_of("/?#", start);
  return address.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

CurlDownloader::CurlDownloader(DownloadLimits limits,
                               std::shared_ptr<const std::atomic<bool>> stopFlag)
    : handles_(TakeKeptHandles()), limits_(std::move(limits)), stopFlag_(std::move(stopFlag)) {
  InitCurlOnce();
  limits_.maxTransfers = std::max(1, limits_.maxTransfers);
  limits_.maxTransfersPerHost = std::clamp(limits_.maxTransfersPerHost, 1, limits_.maxTransfers);
  if (!handles_) {
    handles_ = std::make_unique<Handles>();
    handles_->multi.reset(curl_multi_init());
  }
  if (CURLM* multi = handles_->multi.get()) {
    curl_multi_setopt(multi, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
    // The transfers per host are counted by Run (HostAllows), which lets the first open
    // transfer past the count; libcurl must not queue it behind paused ones. The window keeps
    // the transfers running at once within maxTransfers.
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS,
                      static_cast<long>(limits_.maxTransfers));
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(2 * limits_.maxTransfers));
  }
}

CurlDownloader::~CurlDownloader() {
  // Every Fetch has taken its transfers out of the multi handle when it returned: what is
  // left is idle connections, kept for the next downloader.
  KeepHandles(std::move(handles_));
}

void CurlDownloader::Fetch(std::span<const Transfer> transfers, const Finished& finished) {
  if (transfers.empty()) return;
  if (!handles_->multi) {
    for (std::size_t i = 0; i < transfers.size(); ++i) {
      if (finished(i, TransferEnd{false, "the downloader could not be set up"}) <= i + 1) return;
    }
    return;
  }
  Run run(*this, transfers, finished);
  run.Go();
}

}  // namespace trawlbox
