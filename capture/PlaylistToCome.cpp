// The main video's playlist that a capture's download waits for while its pictures are saved.
#include "capture/PlaylistToCome.h"

#include <utility>

namespace trawlbox {

void PlaylistToCome::Arrive(std::optional<VideoPlaylist> playlist) {
  {
    const std::lock_guard lock(mutex_);
    // Only the first of Arrive or Missing is kept; later calls return without notifying.
    if (arrived_) return;
    arrived_ = true;
    arrival_.playlist = std::move(playlist);
  }
  // Notified outside the lock; each waiter rechecks arrived_ under the mutex.
  arrivedSignal_.notify_all();
}

void PlaylistToCome::Missing(FailedItem missing) {
  {
    const std::lock_guard lock(mutex_);
    if (arrived_) return;
    arrived_ = true;
    arrival_.missing = std::move(missing);
  }
  arrivedSignal_.notify_all();
}

bool PlaylistToCome::Arrived() const {
  const std::lock_guard lock(mutex_);
  return arrived_;
}

std::optional<PlaylistToCome::Arrival> PlaylistToCome::Wait(const std::function<bool()>& stopped,
                                                            std::chrono::milliseconds poll) const {
  std::unique_lock lock(mutex_);
  // The loop absorbs spurious wakeups, and stopped is asked before every wait, so a stop is seen
  // within about one poll.
  while (!arrived_) {
    if (stopped && stopped()) return std::nullopt;
    arrivedSignal_.wait_for(lock, poll);
  }
  // A copy of the arrival, taken while the lock is held.
  return arrival_;
}

}  // namespace trawlbox
