#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "capture/download/VideoRemuxer.h"

namespace trawlbox {

// The remuxer of the program, with GStreamer in this process: each input is read, its kind
// found (MPEG-TS or MP4, fragmented or not), its streams taken apart and put together again
// into one MP4 file whose index (the 'moov' box) comes before the media data. Nothing is
// decoded or encoded. Of the video file, its first video stream is kept, and its first audio
// stream unless a separate audio file is given; of the audio file, its first audio stream;
// every other stream is dropped. The file is written under a registered temporary name beside
// `output` and renamed into place only once complete. A run ends when the stop flag (when
// given) is set, checked several times a second, or after `timeLimit`, whichever comes first;
// both are failures. Any thread; several runs may go on at once.
class GstVideoRemuxer final : public VideoRemuxer {
 public:
  explicit GstVideoRemuxer(std::shared_ptr<std::atomic<bool>> stopFlag = nullptr,
                           std::chrono::milliseconds timeLimit = std::chrono::minutes(10));

  std::string Remux(const std::string& video, const std::string& audio,
                    const std::string& output) override;

 private:
  std::shared_ptr<std::atomic<bool>> stopFlag_;
  std::chrono::milliseconds timeLimit_;
};

}  // namespace trawlbox
