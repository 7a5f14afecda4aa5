#include "capture/CurlDownloader.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <thread>

#include "base/TemporaryFiles.h"
#include "capture/RetryAfter.h"

namespace trawlbox {

namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;

struct FileDeleter {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileDeleter>;

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where the body goes: the open temporary file, and how much of the size limit is left.
struct BodySink {
  std::FILE* file;
  std::int64_t left;
};

// Returning less than was given makes libcurl fail the transfer (CURLE_WRITE_ERROR).
std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t bytes = size * count;
  if (static_cast<std::uint64_t>(bytes) > static_cast<std::uint64_t>(sink->left)) return 0;
  sink->left -= static_cast<std::int64_t>(bytes);
  return std::fwrite(data, 1, bytes, sink->file);
}

// What the progress callback of one transfer looks at.
struct TransferWatch {
  const std::atomic<bool>* stop;
  const DownloadLimits& limits;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

// libcurl calls this about once a second even while no data arrives, and more often while it
// does; a non-zero answer ends the transfer (CURLE_ABORTED_BY_CALLBACK).
int StopCheck(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  const auto* watch = static_cast<const TransferWatch*>(user);
  if (watch->stop != nullptr && watch->stop->load()) return 1;
  return IsTooSlowOnAverage(std::chrono::steady_clock::now() - watch->start,
                            static_cast<std::int64_t>(received), watch->limits)
             ? 1
             : 0;
}

// A temporary file beside the target, removed again unless it was renamed over the target.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target) : name_(CreateTemporaryBeside(target, fd_)) {
    if (fd_ < 0) return;
    file_.reset(::fdopen(fd_, "wb"));
    if (!file_) ::close(fd_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  std::FILE* file() const { return file_.get(); }

  // Flushes, closes and renames the file to `target`; true on success.
  bool CommitTo(const std::string& target) {
    std::FILE* raw = file_.release();
    bool written = std::fflush(raw) == 0 && !std::ferror(raw);
    written = std::fclose(raw) == 0 && written;
    if (!written || std::rename(name_.Path().c_str(), target.c_str()) != 0) return false;
    name_.Release();
    return true;
  }

 private:
  int fd_ = -1;
  TemporaryFileName name_;
  FilePtr file_;
};

bool IsTransient(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:  // connect time-out and the low-speed abort
    case CURLE_RECV_ERROR:          // connection reset while receiving
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return true;
    default:
      return false;
  }
}

// Keeps the Retry-After header of the last answer (a redirect's answer is followed by the
// next one's headers, which start with their status line).
std::size_t KeepRetryAfter(char* data, std::size_t size, std::size_t count, void* user) {
  auto* retryAfter = static_cast<std::optional<std::string>*>(user);
  const std::string_view line(data, size * count);
  constexpr std::string_view kName = "retry-after:";
  if (line.starts_with("HTTP/")) {
    retryAfter->reset();
  } else if (line.size() >= kName.size()) {
    bool same = true;
    for (std::size_t i = 0; i < kName.size() && same; ++i) {
      char c = line[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == kName[i];
    }
    if (same) {
      std::string_view value = line.substr(kName.size());
      while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) {
        value.remove_suffix(1);
      }
      *retryAfter = std::string(value);
    }
  }
  return size * count;
}

bool IsTransientStatus(long status) { return status == 429 || (status >= 500 && status <= 599); }

}  // namespace

struct CurlDownloader::Handle {
  EasyPtr easy;
};

bool IsHttpAddress(const std::string& address) {
  auto startsWithNoCase = [&address](std::string_view prefix) {
    if (address.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      char c = address[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  return startsWithNoCase("http://") || startsWithNoCase("https://");
}

CurlDownloader::CurlDownloader(DownloadLimits limits,
                               std::shared_ptr<const std::atomic<bool>> stopFlag)
    : handle_(std::make_unique<Handle>()),
      limits_(std::move(limits)),
      stopFlag_(std::move(stopFlag)) {
  InitCurlOnce();
  handle_->easy.reset(curl_easy_init());
}

CurlDownloader::~CurlDownloader() = default;

bool IsTooSlowOnAverage(std::chrono::steady_clock::duration elapsed, std::int64_t bytes,
                        const DownloadLimits& limits) {
  if (elapsed < limits.averageGraceTime || limits.minAverageBytesPerSecond <= 0) return false;
  const double seconds = std::chrono::duration<double>(elapsed).count();
  return static_cast<double>(bytes) <
         static_cast<double>(limits.minAverageBytesPerSecond) * seconds;
}

bool CurlDownloader::Download(const std::string& address, const std::string& path) {
  // Only web addresses: a page must never get a local file (file:) or another protocol's
  // answer copied into the capture folder.
  if (!handle_->easy || !IsHttpAddress(address)) return false;
  if (address.find('\0') != std::string::npos || path.find('\0') != std::string::npos) {
    return false;
  }
  RetryState retries;
  for (;;) {
    if (Stopped()) return false;
    std::optional<std::chrono::seconds> retryAfter;
    const Outcome outcome = Attempt(address, path, retryAfter);
    if (outcome == Outcome::Success) return true;
    if (outcome == Outcome::Failure || Stopped()) return false;
    const auto pause = NextRetryPause(retries, limits_.retryPauses, retryAfter);
    if (!pause) return false;
    Pause(*pause);
  }
}

void CurlDownloader::Pause(std::chrono::milliseconds pause) const {
  // In steps, so that a stop ends a long Retry-After wait within a fraction of a second.
  const auto end = std::chrono::steady_clock::now() + pause;
  while (!Stopped()) {
    const auto left = end - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(100)));
  }
}

CurlDownloader::Outcome CurlDownloader::Attempt(const std::string& address, const std::string& path,
                                                std::optional<std::chrono::seconds>& retryAfter) {
  TemporaryFile temporary(path);
  if (!temporary.file()) return Outcome::Failure;

  CURL* easy = handle_->easy.get();
  // Options are set anew for every item; reset keeps the connection cache, so the next
  // request to the same server reuses the open connection.
  curl_easy_reset(easy);
  curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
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
  // A declared length over the limit fails at once; an undeclared one when it passes it.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxFileBytes));
  BodySink sink{temporary.file(), limits_.maxFileBytes};
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteToFile);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  TransferWatch watch{stopFlag_.get(), limits_};
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &StopCheck);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &watch);
  std::optional<std::string> retryAfterHeader;
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &KeepRetryAfter);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &retryAfterHeader);

  CURLcode code = curl_easy_perform(easy);
  if (code != CURLE_OK) return IsTransient(code) ? Outcome::TransientFailure : Outcome::Failure;

  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400) {
    // An error page is never stored as a picture.
    retryAfter = RetryAfterWait(status, retryAfterHeader, std::chrono::system_clock::now());
    return IsTransientStatus(status) ? Outcome::TransientFailure : Outcome::Failure;
  }
  return temporary.CommitTo(path) ? Outcome::Success : Outcome::Failure;
}

}  // namespace trawlbox
