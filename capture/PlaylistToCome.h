// The main video's playlist that a capture's download waits for while its pictures are saved.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include "capture/CaptureOutcome.h"
#include "capture/download/VideoFetch.h"

namespace trawlbox {

// The main video's playlist of a page whose player has not asked for it yet when the page's
// capture starts. The capture's download saves the pictures meanwhile; its main video step
// waits until whoever watches the page says what came: the playlist, none (the page settled
// without a sign of a video), or none where one was expected (its bound passed, the page went
// away): a failed item of the capture. Any thread.
class PlaylistToCome {
 public:
  // Says what came. Only the first of these calls counts.
  void Arrive(std::optional<VideoPlaylist> playlist);
  // The video the page showed signs of did not come: `missing` is the capture's failed item.
  void Missing(FailedItem missing);
  bool Arrived() const;

  // What came: the playlist, or the failed item of a video that did not come (neither: the page
  // has no main video).
  struct Arrival {
    std::optional<VideoPlaylist> playlist;
    std::optional<FailedItem> missing;
  };
  // Waits until it has arrived, or until `stopped` (looked at every `poll`) says true. What
  // came once it has arrived; nothing when stopped first.
  std::optional<Arrival> Wait(const std::function<bool()>& stopped,
                              std::chrono::milliseconds poll = std::chrono::milliseconds(50)) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable arrivedSignal_;
  bool arrived_ = false;
  Arrival arrival_;
};

}  // namespace trawlbox
