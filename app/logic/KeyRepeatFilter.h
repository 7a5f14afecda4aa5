#pragma once

#include <cstdint>
#include <map>

namespace trawlbox {

// Tells a key's first press from the presses that auto-repeat sends while the key is held.
// X11 (with detectable auto-repeat) sends repeated presses without releases in between, and
// they keep coming, at the latest every few hundred milliseconds, for as long as the key is
// held. A press counts as a repeat when the same key was pressed before, not released since,
// and that last press is recent: so a release that went to another program (the focus moved
// while the key was held) spoils at most a press within that short span.
// One filter serves every main window, so that the repeats of a Ctrl+N that opened a new
// window are not taken as a fresh press by that window. UI thread only.
class KeyRepeatFilter {
 public:
  // Presses of a held key further apart than this are not auto-repeat.
  static constexpr std::uint32_t kRepeatSpanMs = 1500;

  // A key (hardware key code) went down at `timeMs` (the event's time stamp in
  // milliseconds). Returns true when it is an auto-repeat.
  bool Press(unsigned keycode, std::uint32_t timeMs);
  void Release(unsigned keycode);

  // The filter shared by the main windows.
  static KeyRepeatFilter& Shared();

 private:
  std::map<unsigned, std::uint32_t> lastPress_;
};

}  // namespace trawlbox
