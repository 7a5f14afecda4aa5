/*
 * Exercises CurlDownloader against local servers: the shared fixture HTTP server for bodies,
 * redirects, failures, stalls and retries, a counting keep-alive server for connection reuse, and
 * a forked openssl server for certificate checks. Each test downloads into a fresh temporary
 * folder and checks the return value, the target's bytes and the whole folder tree, since a
 * failure must keep any earlier file and leave no partial one. Limits start from QuickLimits and
 * are changed per test for size, speed, silence and retry rules. A shared atomic stop flag, set
 * from the test thread, ends a running transfer or a wait, and IsTooSlowOnAverage is checked
 * directly against the default limits.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <ostream>
#include <thread>
#include <vector>

#include "capture/download/CurlDownloader.h"
#include "tests/unit/FixtureHttpServer.h"
#include "tests/unit/QuickLimits.h"
#include "tests/unit/TestSupport.h"

namespace trawlbox {
namespace {

using namespace std::chrono_literals;
using test::FixtureData;
using test::FixtureHttpServer;
using test::QuickLimits;
using test::ReadFileBytes;
using test::TempDir;
using test::TreeOf;
using test::WriteFileBytes;

class CurlDownloaderTest : public testing::Test {
 protected:
  // One fixture server serves the whole suite: it is created before the suite's first test and
  // deleted after its last.
  static void SetUpTestSuite() { server_ = new FixtureHttpServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  std::string Url(const std::string& path) const { return server_->Url(path); }
  // Every test writes to this one name, which lets the failure cases check that an earlier file
  // under it survives.
  std::string Target() const { return folder_.Path() + "/主图_1.jpg"; }

  static FixtureHttpServer* server_;
  TempDir folder_;
  CurlDownloader downloader_{QuickLimits()};
};
FixtureHttpServer* CurlDownloaderTest::server_ = nullptr;

TEST_F(CurlDownloaderTest, StoresTheCompleteBody) {
  ASSERT_TRUE(downloader_.Download(Url("/data/300000/pic"), Target()));
  // FixtureData gives the expected body for a name and size, so every byte is compared. The tree
  // check shows no temporary file remains beside the target.
  EXPECT_EQ(ReadFileBytes(Target()), FixtureData("pic", 300000));
  EXPECT_EQ(TreeOf(folder_.Path()), std::set<std::string>{"主图_1.jpg"});
}

TEST_F(CurlDownloaderTest, ReplacesAnEarlierFile) {
  // The earlier file is far larger than the new body, so an exact match shows the file was
  // replaced, not overwritten in place.
  WriteFileBytes(Target(), std::string(500000, 'x'));
  ASSERT_TRUE(downloader_.Download(Url("/data/10/new"), Target()));
  EXPECT_EQ(ReadFileBytes(Target()), FixtureData("new", 10));
}

TEST_F(CurlDownloaderTest, FollowsHttpRedirects) {
  ASSERT_TRUE(downloader_.Download(Url("/redirect?to=/data/20/moved"), Target()));
  EXPECT_EQ(ReadFileBytes(Target()), FixtureData("moved", 20));
}

// Every failure must leave the earlier file of the name as it was and nothing else behind.
struct FailureCase {
  const char* name;
  std::string path;  // on the fixture server, or a whole address when it has a scheme
};

// Test names and failure reports show the case by its name.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class CurlDownloaderFailureTest : public CurlDownloaderTest,
                                  public testing::WithParamInterface<FailureCase> {};

TEST_P(CurlDownloaderFailureTest, FailsAndKeepsTheEarlierFile) {
  // A local file beside the target: file addresses point at it, and the target keeping its earlier
  // bytes shows those addresses were refused.
  std::string secret = folder_.Path() + "/secret.txt";
  WriteFileBytes(secret, "local file");
  WriteFileBytes(Target(), "earlier capture");
  std::string address = GetParam().path;
  // Any address starting with a slash, the scheme-relative case included, is taken as a path on
  // the fixture server.
  if (address.starts_with("/")) address = Url(address);
  if (address.find("SECRET") != std::string::npos)
    address.replace(address.find("SECRET"), 6, secret);

  EXPECT_FALSE(downloader_.Download(address, Target()));
  EXPECT_EQ(ReadFileBytes(Target()), "earlier capture");
  EXPECT_EQ(TreeOf(folder_.Path()), (std::set<std::string>{"secret.txt", "主图_1.jpg"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurlDownloaderFailureTest,
    testing::Values(FailureCase{"NotFound", "/status/404"}, FailureCase{"Forbidden", "/status/403"},
                    FailureCase{"ServerErrorEveryTime", "/status/503"},
                    FailureCase{"FileAddress", "file://SECRET"},
                    FailureCase{"FileAddressInCapitals", "FILE://SECRET"},
                    FailureCase{"RedirectToFileAddress", "/redirect?to=file://SECRET"},
                    FailureCase{"FtpAddress", "ftp://127.0.0.1:1/x.jpg"},
                    FailureCase{"SchemeRelativeAddress", "//127.0.0.1/x.jpg"},
                    FailureCase{"NoAddress", ""}, FailureCase{"StalledServer", "/stall"},
                    FailureCase{"ConnectionReset", "/reset"},
                    FailureCase{"EndlessRedirects", "/loop"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A server that never ends its answer: the size limit ends the download, and the stop flag
// ends it while data still flows. Neither leaves a file behind.
TEST_F(CurlDownloaderTest, BodyOverTheSizeLimitFailsAndLeavesNothing) {
  // With maxFileBytes at 100000, a body of exactly that size passes. A body declared one byte
  // larger fails, as does an endless body, and neither leaves its file.
  DownloadLimits limits = QuickLimits();
  limits.maxFileBytes = 100000;
  CurlDownloader limited(limits);
  EXPECT_TRUE(limited.Download(Url("/data/100000/fits"), Target()));
  for (const char* path : {"/data/100001/declared", "/endless"}) {
    EXPECT_FALSE(limited.Download(Url(path), folder_.Path() + "/big.mp4")) << path;
  }
  EXPECT_EQ(TreeOf(folder_.Path()), std::set<std::string>{"主图_1.jpg"});
}

TEST_F(CurlDownloaderTest, StopFlagEndsARunningTransfer) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  CurlDownloader stoppable(QuickLimits(), stop);
  std::future<bool> done =
      std::async(std::launch::async, [&] { return stoppable.Download(Url("/trickle"), Target()); });
  // Stop once the body is being written.
  bool writing = false;
  // Polls every 10 ms for up to about 10 s until some file in the folder has bytes, so the stop
  // lands mid-body rather than before the transfer starts.
  for (int i = 0; i < 1000 && !writing; ++i) {
    std::this_thread::sleep_for(10ms);
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
      if (entry.file_size() > 0) writing = true;
    }
  }
  ASSERT_TRUE(writing);
  stop->store(true);
  EXPECT_FALSE(done.get());
  // An empty folder shows the partly written file was removed.
  EXPECT_TRUE(TreeOf(folder_.Path()).empty());
}

// A server that trickles fast enough for the low-speed rule but too slowly on average.
TEST_F(CurlDownloaderTest, TransferTooSlowOnAverageFailsAndLeavesNothing) {
  DownloadLimits limits = QuickLimits();
  limits.averageGraceTime = 1s;
  // After a one-second grace, 1 MiB per second is more than the trickle delivers. The average rule
  // should end the download within the 30 s bound, well before the server's 60 s.
  limits.minAverageBytesPerSecond = 1 << 20;
  CurlDownloader downloader(limits);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(downloader.Download(Url("/trickle"), Target()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << "not the server's 60 s";
  EXPECT_TRUE(TreeOf(folder_.Path()).empty());
}

// A server that goes silent, with libcurl's own speed rule set too loose to notice: the
// transfer fails once it has taken no byte for maxSilence.
TEST_F(CurlDownloaderTest, TransferSilentForTheSilenceLimitFailsAndLeavesNothing) {
  DownloadLimits limits = QuickLimits();
  // A 600 s low-speed window leaves maxSilence alone to end the stall, and the reason text names
  // its one second.
  limits.lowSpeedTime = 600s;
  limits.maxSilence = 1s;
  CurlDownloader downloader(limits);
  std::string reason;
  EXPECT_FALSE(downloader.Download(Url("/stall"), Target(), &reason));
  EXPECT_EQ(reason, "no data for 1 s");
  EXPECT_TRUE(TreeOf(folder_.Path()).empty());
}

struct AverageCase {
  const char* name;
  std::chrono::seconds elapsed;
  std::int64_t bytes;
  bool tooSlow;
};

// Test names and failure reports show the case by its name.
void PrintTo(const AverageCase& c, std::ostream* os) { *os << c.name; }

class TransferAverageTest : public testing::TestWithParam<AverageCase> {};

TEST_P(TransferAverageTest, AppliesTheWholeTransferRuleOfTheProgramsLimits) {
  const AverageCase& c = GetParam();
  EXPECT_EQ(IsTooSlowOnAverage(c.elapsed, c.bytes, DownloadLimits{}), c.tooSlow);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransferAverageTest,
    testing::Values(AverageCase{"SlowButWithinTheFirstMinute", 59s, 0, false},
                    AverageCase{"BelowTenKiBPerSecondAfterAMinute", 60s, 60 * 10240 - 1, true},
                    AverageCase{"TenKiBPerSecondAfterAMinute", 60s, 60 * 10240, false},
                    AverageCase{"TricklingForADay", 86400s, 86400 * 2048, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CurlDownloaderTest, ConnectionRefusedFails) {
  EXPECT_FALSE(downloader_.Download("http://127.0.0.1:1/x.jpg", Target()));
  EXPECT_TRUE(TreeOf(folder_.Path()).empty());
}

// A loopback port nobody listens on now.
int FreeLoopbackPort() {
  // Binding to port 0 lets the system pick a free loopback port, read back with getsockname. The
  // socket is closed so the number can be handed to another process.
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(sock);
  return ntohs(address.sin_port);
}

// One connect attempt, used to wait until the forked server listens.
bool Accepts(int port) {
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected =
      ::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(sock);
  return connected;
}

// A loopback HTTP/1.1 server that keeps its connections open and counts them: every request
// gets "hello".
class CountingServer {
 public:
  // Binds port 0 for a system-chosen port. The serving thread starts last, after listener_ and
  // port_ are set.
  CountingServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // done_ ends the poll loop within its 50 ms timeout. The sockets, listener included, are closed
  // only after the join, because polled_ belongs to the serving thread until then.
  ~CountingServer() {
    done_ = true;
    thread_.join();
    for (const pollfd& p : polled_) ::close(p.fd);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int Connections() const { return connections_; }

 private:
  void Serve() {
    polled_.push_back(pollfd{listener_, POLLIN, 0});
    std::map<int, std::string> received;
    while (!done_) {
      // The 50 ms timeout makes the loop recheck done_ even when no socket is ready.
      if (::poll(polled_.data(), polled_.size(), 50) <= 0) continue;
      for (std::size_t i = 0; i < polled_.size(); ++i) {
        if ((polled_[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        if (polled_[i].fd == listener_) {
          const int connection = ::accept(listener_, nullptr, nullptr);
          if (connection < 0) continue;
          // connections_ counts accepted connections, not requests; that count is what the
          // keep-alive test checks.
          ++connections_;
          polled_.push_back(pollfd{connection, POLLIN, 0});
          continue;
        }
        char buffer[4096];
        const ssize_t got = ::read(polled_[i].fd, buffer, sizeof buffer);
        if (got <= 0) {
          ::close(polled_[i].fd);
          // Closes on end of stream or error, then steps i back so the entry moved into this slot
          // is not skipped.
          polled_.erase(polled_.begin() + static_cast<std::ptrdiff_t>(i--));
          continue;
        }
        std::string& request = received[polled_[i].fd];
        request.append(buffer, static_cast<std::size_t>(got));
        // Each blank line ending a header block counts as one request, so several requests in one
        // read each get an answer. The Content-Length lets the client keep the connection for its
        // next request.
        for (std::size_t end; (end = request.find("\r\n\r\n")) != std::string::npos;) {
          request.erase(0, end + 4);
          const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
          (void)!::write(polled_[i].fd, answer.data(), answer.size());
        }
      }
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::vector<pollfd> polled_;
  std::atomic<int> connections_{0};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Each capture's downloader lives on a thread of its own: the next one, on another thread,
// goes on over the connection the one before left open instead of connecting again.
TEST(CurlDownloaderKeptConnectionsTest, NextDownloaderOnAnotherThreadUsesTheOpenConnection) {
  CountingServer server;
  TempDir folder;
  for (const char* name : {"主图_1.jpg", "主图_2.jpg"}) {
    bool stored = false;
    // Each downloader is created, used and destroyed on a thread of its own.
    std::thread([&] {
      CurlDownloader downloader{QuickLimits()};
      stored = downloader.Download(server.Url("/picture"), folder / name);
    }).join();
    EXPECT_TRUE(stored);
    EXPECT_EQ(ReadFileBytes(folder / name), "hello");
  }
  // A single accepted connection for both downloads means the second reused the one the first left
  // open.
  EXPECT_EQ(server.Connections(), 1);
}

// The transfers share one trust store, read once: a server whose certificate no authority of
// the machine signed is still refused (openssl's test server, with a certificate of its own).
TEST(CurlDownloaderTlsTest, RefusesAServerNoTrustedAuthorityVouchesFor) {
  TempDir folder;
  const std::string key = folder / "key.pem";
  const std::string certificate = folder / "certificate.pem";
  const std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key + "' -out '" + certificate + "' 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const std::string port = std::to_string(FreeLoopbackPort());
  const pid_t server = ::fork();
  ASSERT_GE(server, 0);
  // The child becomes openssl s_server; if exec fails it exits at once with 127.
  if (server == 0) {
    ::execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", port.c_str(), "-cert",
             certificate.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  bool listening = false;
  // Waits up to about 5 s, 100 tries 50 ms apart, for the server to accept connections.
  for (int i = 0; i < 100 && !listening; ++i) {
    listening = Accepts(std::stoi(port));
    if (!listening) std::this_thread::sleep_for(50ms);
  }
  CurlDownloader downloader{QuickLimits()};
  const std::string target = folder / "主图_1.jpg";
  EXPECT_TRUE(listening);
  EXPECT_FALSE(downloader.Download("https://127.0.0.1:" + port + "/", target));
  // Refusal must also leave no target file behind.
  EXPECT_FALSE(std::filesystem::exists(target));
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
}

// Transient answers are tried twice more; the third answer decides.
struct RetryCase {
  const char* name;
  int failures;
  int status;
  bool succeeds;
};

// Test names and failure reports show the case by its name.
void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }

class CurlDownloaderRetryTest : public CurlDownloaderTest,
                                public testing::WithParamInterface<RetryCase> {};

TEST_P(CurlDownloaderRetryTest, RetriesTransientFailures) {
  std::string key = std::string(GetParam().name);
  // The path carries the case name, the failure count and the status, and a successful body is
  // "ok-" plus the name. For example, ServerErrorThreeTimes gets three 500s for the first try and
  // both retries, so the download fails.
  std::string address = Url("/flaky/" + key + "/" + std::to_string(GetParam().failures) + "/" +
                            std::to_string(GetParam().status));
  EXPECT_EQ(downloader_.Download(address, Target()), GetParam().succeeds);
  if (GetParam().succeeds) {
    EXPECT_EQ(ReadFileBytes(Target()), "ok-" + key);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CurlDownloaderRetryTest,
                         testing::Values(RetryCase{"ServerErrorOnce", 1, 500, true},
                                         RetryCase{"ServerErrorTwice", 2, 502, true},
                                         RetryCase{"ServerErrorThreeTimes", 3, 500, false},
                                         RetryCase{"TooManyRequestsTwice", 2, 429, true},
                                         RetryCase{"NotFoundIsNotRetried", 1, 404, false}),
                         [](const testing::TestParamInfo<RetryCase>& info) {
                           return std::string(info.param.name);
                         });

// A 429 or 503 with Retry-After is tried again after the wait it asks for, once per item, even
// with no plain retries left.
DownloadLimits NoPlainRetries() {
  DownloadLimits limits = QuickLimits();
  // An empty pause list means no plain retries, leaving only the Retry-After rule.
  limits.retryPauses = {};
  return limits;
}

TEST_F(CurlDownloaderTest, TooManyRequestsWithRetryAfterIsTriedAgainAfterTheWait) {
  CurlDownloader downloader(NoPlainRetries());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(downloader.Download(Url("/flaky/after1/1/429?retry-after=1"), Target()));
  // Taking at least one second shows the requested wait was kept before the retry.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1s) << "the asked wait was honoured";
  EXPECT_EQ(ReadFileBytes(Target()), "ok-after1");
}

TEST_F(CurlDownloaderTest, UnavailableWithAPastDateIsTriedAgainAtOnce) {
  CurlDownloader downloader(NoPlainRetries());
  ASSERT_TRUE(downloader.Download(
      Url("/flaky/pastdate/1/503?retry-after=Sun,%2006%20Nov%201994%2008:49:37%20GMT"), Target()));
  EXPECT_EQ(ReadFileBytes(Target()), "ok-pastdate");
}

TEST_F(CurlDownloaderTest, RetryAfterIsHonouredOncePerItem) {
  CurlDownloader downloader(NoPlainRetries());
  // Two 429s arrive: the first is retried after its zero wait, the second is not, so the download
  // fails and nothing stays.
  EXPECT_FALSE(downloader.Download(Url("/flaky/twice/2/429?retry-after=0"), Target()));
  EXPECT_TRUE(TreeOf(folder_.Path()).empty());
}

TEST_F(CurlDownloaderTest, RetryAfterOnANotFoundIsNotHonoured) {
  CurlDownloader downloader(NoPlainRetries());
  // Retry-After counts only with a 429 or 503, so a 404 fails with no retry.
  EXPECT_FALSE(downloader.Download(Url("/flaky/gone/1/404?retry-after=0"), Target()));
}

TEST_F(CurlDownloaderTest, StopEndsALongRetryAfterWait) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  CurlDownloader downloader(NoPlainRetries(), stop);
  auto result = std::async(std::launch::async, [&] {
    return downloader.Download(Url("/flaky/long/1/429?retry-after=100000"), Target());
  });
  // Time for the first answer to arrive and the wait to begin (any moment would do).
  std::this_thread::sleep_for(300ms);
  stop->store(true);
  // The 30 s bound is far below the 100000 s requested wait, so a ready result shows the stop flag
  // ended the wait.
  ASSERT_EQ(result.wait_for(30s), std::future_status::ready) << "the wait did not end";
  EXPECT_FALSE(result.get());
}

}  // namespace
}  // namespace trawlbox
