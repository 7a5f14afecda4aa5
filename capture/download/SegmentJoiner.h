// Joining a video's segments, fetched in parallel, into one file in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "capture/download/Downloader.h"

namespace trawlbox {

// Writes the segments of a video, fetched several at once and ending in any order, into one
// open file in list order. The first segment not yet complete (the head) streams straight
// into the file; a segment behind it waits in memory, up to `maxWaitingBytes`, after which its
// transfer waits too, so memory stays bounded whatever the video's length. Nothing else is
// written anywhere. The file never grows past `maxFileBytes`: a segment that would take it
// there is refused (OverLimit). Not thread-safe: one thread drives the transfers and this object.
class SegmentJoiner {
 public:
  SegmentJoiner(int fd, std::size_t count, std::size_t maxWaitingBytes, std::int64_t maxFileBytes);
  ~SegmentJoiner();
  SegmentJoiner(const SegmentJoiner&) = delete;
  SegmentJoiner& operator=(const SegmentJoiner&) = delete;

  // The sink of segment `index` (below the count given).
  BodySink& Segment(std::size_t index);
  // Segment `index` has its whole body, `tail` being its last bytes that did not pass through
  // its sink (what a decryption kept back). False when the file could not take it (the file
  // then takes nothing more).
  bool Complete(std::size_t index, std::string_view tail = {});
  // True once a segment was refused because the file would have passed maxFileBytes.
  bool OverLimit() const { return overLimit_; }
  // How many leading segments are wholly in the file.
  std::size_t Joined() const { return head_; }
  // Cuts the file after the segments wholly joined (a segment streamed in part goes); false
  // when the file failed to take anything given to it.
  bool Finish();

 private:
  class Piece;
  bool Append(std::string_view bytes);
  bool WriteAll(std::string_view bytes);

  int fd_;
  std::size_t maxWaitingBytes_;
  std::int64_t maxFileBytes_;
  std::vector<std::unique_ptr<Piece>> pieces_;
  std::size_t head_ = 0;          // the first segment not yet wholly in the file
  std::int64_t joinedBytes_ = 0;  // the file's length up to the head
  std::int64_t headBytes_ = 0;    // what the head has streamed into the file so far
  bool failed_ = false;
  bool overLimit_ = false;
};

}  // namespace trawlbox
