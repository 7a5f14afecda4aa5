/*
 * Maps key presses to main-window commands: a Ctrl letter is folded to lower case, so Shift makes
 * no difference, and Alt with "?" or "/" is the About accelerator.
 */
#include "app/logic/KeyCommand.h"

namespace trawlbox {

KeyCommand KeyCommandFor(unsigned keyval, bool ctrlHeld) {
  if (!ctrlHeld) return KeyCommand::None;
  // GDK key values of the Latin letters are their ASCII codes.
  const unsigned lower = (keyval >= 'A' && keyval <= 'Z') ? keyval - 'A' + 'a' : keyval;
  switch (lower) {
    case 'n':
      return KeyCommand::OpenNewWindow;
    case 'q':
      return KeyCommand::CloseWindow;
    case 't':
      return KeyCommand::OpenWindowOnNewThread;
    case 'w':
      return KeyCommand::CloseBrowser;
    default:
      return KeyCommand::None;
  }
}

bool IsAboutAccelerator(unsigned keyval, bool altHeld) {
  return altHeld && (keyval == '?' || keyval == '/');
}

}  // namespace trawlbox
