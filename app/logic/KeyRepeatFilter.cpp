#include "app/logic/KeyRepeatFilter.h"

namespace trawlbox {

bool KeyRepeatFilter::Press(unsigned keycode, std::uint32_t timeMs) {
  auto [entry, inserted] = lastPress_.try_emplace(keycode, timeMs);
  if (inserted) return false;
  // Unsigned difference: correct across the wrap of the 32-bit time stamp.
  const bool repeat = timeMs - entry->second < kRepeatSpanMs;
  entry->second = timeMs;
  return repeat;
}

void KeyRepeatFilter::Release(unsigned keycode) { lastPress_.erase(keycode); }

KeyRepeatFilter& KeyRepeatFilter::Shared() {
  static KeyRepeatFilter shared;
  return shared;
}

}  // namespace trawlbox
