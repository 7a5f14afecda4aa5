#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include "capture/VideoFetch.h"

namespace trawlbox {

// The main video's playlist of a page whose player has not asked for it yet when the page's
// capture starts. The capture's download saves the pictures meanwhile; its main video step
// waits until whoever watches the page says what came: the playlist, or none (the page settled
// without one, its bound passed, or the page went away). Any thread.
class PlaylistToCome {
 public:
  // Says what came. Only the first call counts.
  void Arrive(std::optional<VideoPlaylist> playlist);
  bool Arrived() const;

  // Waits until it has arrived, or until `stopped` (looked at every `poll`) says true. True,
  // with what came in `playlist`, once it has arrived; false when stopped first.
  bool Wait(const std::function<bool()>& stopped, std::optional<VideoPlaylist>& playlist,
            std::chrono::milliseconds poll = std::chrono::milliseconds(50)) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable arrivedSignal_;
  bool arrived_ = false;
  std::optional<VideoPlaylist> playlist_;
};

}  // namespace trawlbox
