#pragma once

namespace trawlbox {

// What a key pressed with Ctrl held does in a main window.
enum class KeyCommand {
  None,
  OpenNewWindow,          // Ctrl+N
  CloseWindow,            // Ctrl+Q
  OpenWindowOnNewThread,  // Ctrl+T: on this platform a new window on the UI thread too
  CloseBrowser,           // Ctrl+W: the view goes, the window stays
};

// The command of a key (a GDK key value; letters in either case) while Ctrl is or is not
// held. Shift and Alt are not looked at. Without Ctrl, or for any other key: None.
KeyCommand KeyCommandFor(unsigned keyval, bool ctrlHeld);

// True for the About box accelerators: the characters "?" and "/" typed with Alt held.
bool IsAboutAccelerator(unsigned keyval, bool altHeld);

}  // namespace trawlbox
