#include "capture/PlaylistToCome.h"

#include <utility>

namespace trawlbox {

void PlaylistToCome::Arrive(std::optional<VideoPlaylist> playlist) {
  {
    const std::lock_guard lock(mutex_);
    if (arrived_) return;
    arrived_ = true;
    playlist_ = std::move(playlist);
  }
  arrivedSignal_.notify_all();
}

bool PlaylistToCome::Arrived() const {
  const std::lock_guard lock(mutex_);
  return arrived_;
}

bool PlaylistToCome::Wait(const std::function<bool()>& stopped,
                          std::optional<VideoPlaylist>& playlist,
                          std::chrono::milliseconds poll) const {
  std::unique_lock lock(mutex_);
  while (!arrived_) {
    if (stopped && stopped()) return false;
    arrivedSignal_.wait_for(lock, poll);
  }
  playlist = playlist_;
  return true;
}

}  // namespace trawlbox
