// Reporting an answer the view learns of along two paths only once.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace trawlbox {

// Lets a browser host that learns of an answer along two paths report it once. WebKitGTK is
// such a host: the resource's data holds the bodies of documents and scripts and sometimes
// also of XHR and fetch answers, which a page script forwards as well.
//
// The first report of an answer (address and body) passes and is remembered for a while; the
// same answer arriving from the other path is its twin and is dropped, consuming the entry.
// So a page that really fetches the same answer twice still has both reported, whichever
// order the two paths deliver in. Main thread only, like the host.
class DuplicateAnswerFilter {
 public:
  enum class Path { ResourceData, PageScript };
  using Clock = std::chrono::steady_clock;

  // How long a report waits for its twin, and how many reports are remembered at most.
  static constexpr std::chrono::seconds kWindow{30};
  static constexpr std::size_t kCapacity = 64;

  // True when this report is the twin of an earlier one from the other path: drop it.
  bool IsTwin(Path path, std::string_view address, std::string_view body,
              Clock::time_point now = Clock::now());

 private:
  struct Entry {
    Path path;
    std::string address;
    std::size_t bodyHash;
    std::size_t bodySize;
    Clock::time_point at;
  };
  std::deque<Entry> entries_;
};

}  // namespace trawlbox
