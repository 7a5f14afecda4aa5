#pragma once

#include "base/Rect.h"

namespace trawlbox {

// What happened to a main window, as its components and the window itself see it. Widget
// signals become these messages; the window offers each one to its components in order and
// handles it itself only when none took it.
enum class WindowMessageKind {
  Command,       // a menu item, toolbar or panel button: commandId
  Size,          // the client area got a new size, or the window was minimised/restored
  Move,          // the window moved on the screen
  KeyDown,       // a key was pressed anywhere in the window: keyval, modifiers, repeat
  Close,         // the user asked to close the window (close box, window manager)
  ScaleChanged,  // the DPI or the desktop's text scale changed; the fonts were rebuilt
  ViewBounds,    // the layout computed the view area: bounds (to be given to the view)
};

enum class SizeKind { Restored, Minimized, Maximized };

struct WindowMessage {
  WindowMessageKind kind = WindowMessageKind::Command;
  int commandId = 0;
  SizeKind sizeKind = SizeKind::Restored;
  int width = 0;  // Size: the client area (0 × 0 when minimised)
  int height = 0;
  unsigned keyval = 0;     // KeyDown: GDK key value
  unsigned modifiers = 0;  // KeyDown: GDK modifier mask
  bool repeat = false;     // KeyDown: sent by auto-repeat while the key is held
  Rect bounds;             // ViewBounds

  static WindowMessage Command(int id) {
    WindowMessage m;
    m.kind = WindowMessageKind::Command;
    m.commandId = id;
    return m;
  }
  static WindowMessage Of(WindowMessageKind kind) {
    WindowMessage m;
    m.kind = kind;
    return m;
  }
};

}  // namespace trawlbox
