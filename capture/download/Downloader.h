// The downloader's interface: requests, body sinks and results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trawlbox {

// The largest body or script result the program holds in memory (32 MiB). A host delivers
// nothing bigger: a longer body arrives as no body, a longer script result as "null", each
// with a line on standard error.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{32} << 20;

// Where the body of one transfer goes. Called on the thread that runs the transfers, one call
// at a time.
class BodySink {
 public:
  enum class Take {
    All,     // every byte is stored
    Later,   // nothing is stored: the transfer waits and offers the same bytes again later
    Refuse,  // the body cannot be stored: the transfer fails without a further attempt
  };
  virtual ~BodySink() = default;
  // An attempt begins: whatever an earlier attempt stored is dropped. False when the body can
  // be stored nowhere; the transfer then fails.
  virtual bool Begin() = 0;
  virtual Take Write(std::string_view bytes) = 0;
};

// Why a body or a file joined from bodies was not kept: it passed the size limit of one file.
inline constexpr const char* kLargerThanSizeLimit = "larger than the size limit";
// The reason of a body that came whole but could not be written to its file.
inline constexpr const char* kNotWrittenReason = "the file could not be written";

// One item to fetch: the addresses to try, in order (the body of the first that answers is
// stored), and where its body goes.
// A part of a resource: `length` bytes from `offset`.
struct ByteRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  bool operator==(const ByteRange&) const = default;
};

struct Transfer {
  std::vector<std::string> addresses;
  BodySink* sink = nullptr;
  // Only this part of the body: asked for with a Range header; a server that sends the whole
  // body instead has it cut here, so the sink receives exactly the part.
  std::optional<ByteRange> range = std::nullopt;
};

// How a transfer ended: whole, or failed with the reason of its last attempt ("HTTP 404", a
// transfer error, or "the body could not be stored").
struct TransferEnd {
  bool ok = false;
  std::string reason;
  // Which of the transfer's addresses gave the body (meaningful when `ok`).
  std::size_t address = 0;
};

// Fetches addresses with plain GETs and hands the bodies to sinks. Used by the download worker
// from its own thread; the callbacks run on that thread.
class Downloader {
 public:
  // Told that transfer `index` has ended: `end.ok` when one of its addresses gave a whole
  // body, which is then in its sink; else `end.reason` says why the last attempt failed.
  // Returns how many leading transfers are still wanted: those from that index on which have
  // not ended are abandoned (or never started) and not told of. Returning the list's size
  // goes on with every transfer.
  using Finished = std::function<std::size_t(std::size_t index, const TransferEnd& end)>;

  virtual ~Downloader() = default;

  // Fetches the transfers, several at once and starting them in list order, and tells
  // `finished` of each as it ends (in any order). Returns when every wanted transfer has been
  // told of, or early, within about a second, once the downloader's stop flag is set: the
  // transfers still running are then abandoned and not told of.
  virtual void Fetch(std::span<const Transfer> transfers, const Finished& finished) = 0;

  // The most bytes one file may hold: a body longer than it fails, and a file joined from
  // several bodies must stay within it as well.
  virtual std::int64_t MaxFileBytes() const = 0;

  // One address into a file: on success the file at `path` holds the complete body (an earlier
  // file of that name is replaced) and true is returned. On failure false is returned, an
  // earlier file of that name is left as it was, no partial file remains, and `reason` (when
  // given) says why.
  bool Download(const std::string& address, const std::string& path, std::string* reason = nullptr);

  // One address into `sink`, and how it ended ("stopped" when the stop flag ended it first).
  TransferEnd FetchOne(const std::string& address, BodySink& sink);
};

}  // namespace trawlbox
