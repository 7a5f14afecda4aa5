// Joining a video's segments, fetched in parallel, into one file in order.
#include "capture/download/SegmentJoiner.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace trawlbox {

// One segment's sink: straight into the file while it is the head, else into its buffer.
class SegmentJoiner::Piece final : public BodySink {
 public:
  Piece(SegmentJoiner& owner, std::size_t index) : owner_(owner), index_(index) {}

  bool Begin() override {
    if (owner_.failed_) return false;
    complete = false;
    waiting.clear();
    waiting.shrink_to_fit();
    if (index_ != owner_.head_) return true;
    // The head starts over: what it streamed goes.
    owner_.headBytes_ = 0;
    return ::ftruncate(owner_.fd_, owner_.joinedBytes_) == 0 &&
           ::lseek(owner_.fd_, owner_.joinedBytes_, SEEK_SET) == owner_.joinedBytes_;
  }

  Take Write(std::string_view bytes) override {
    if (owner_.failed_) return Take::Refuse;
    if (index_ == owner_.head_) {
      if (!owner_.Append(bytes)) return Take::Refuse;
      owner_.headBytes_ += static_cast<std::int64_t>(bytes.size());
      return Take::All;
    }
    if (waiting.size() + bytes.size() > owner_.maxWaitingBytes_) return Take::Later;
    waiting.append(bytes);
    return Take::All;
  }

  std::string waiting;
  bool complete = false;

 private:
  SegmentJoiner& owner_;
  std::size_t index_;
};

SegmentJoiner::SegmentJoiner(int fd, std::size_t count, std::size_t maxWaitingBytes,
                             std::int64_t maxFileBytes)
    : fd_(fd), maxWaitingBytes_(maxWaitingBytes), maxFileBytes_(maxFileBytes) {
  pieces_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) pieces_.push_back(std::make_unique<Piece>(*this, i));
}

SegmentJoiner::~SegmentJoiner() = default;

BodySink& SegmentJoiner::Segment(std::size_t index) { return *pieces_.at(index); }

bool SegmentJoiner::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool SegmentJoiner::Append(std::string_view bytes) {
  // The file's length so far is what the head streamed on top of the segments before it.
  const std::int64_t room = std::max<std::int64_t>(0, maxFileBytes_ - joinedBytes_ - headBytes_);
  if (!failed_ && static_cast<std::uint64_t>(bytes.size()) > static_cast<std::uint64_t>(room)) {
    failed_ = true;
    overLimit_ = true;
  }
  if (!failed_ && !WriteAll(bytes)) failed_ = true;
  return !failed_;
}

bool SegmentJoiner::Complete(std::size_t index, std::string_view tail) {
  if (failed_ || index >= pieces_.size()) return false;
  if (!tail.empty()) {
    if (index == head_) {
      if (!Append(tail)) return false;
      headBytes_ += static_cast<std::int64_t>(tail.size());
    } else {
      pieces_[index]->waiting.append(tail);
    }
  }
  pieces_[index]->complete = true;
  // Every complete segment at the head goes into the file; the next one in progress becomes
  // the head and gives the file what it has waited with.
  while (head_ < pieces_.size()) {
    Piece& piece = *pieces_[head_];
    if (!piece.waiting.empty()) {
      if (!Append(piece.waiting)) return false;
      headBytes_ += static_cast<std::int64_t>(piece.waiting.size());
      piece.waiting.clear();
      piece.waiting.shrink_to_fit();
    }
    if (!piece.complete) break;
    joinedBytes_ += headBytes_;
    headBytes_ = 0;
    ++head_;
  }
  return true;
}

bool SegmentJoiner::Finish() {
  if (::ftruncate(fd_, joinedBytes_) != 0) failed_ = true;
  return !failed_;
}

}  // namespace trawlbox
