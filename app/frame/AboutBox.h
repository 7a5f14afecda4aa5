#pragma once

#include <gtk/gtk.h>

namespace trawlbox {

// The About box: the program's name, version and purpose, and an OK button. Runs modally
// over `parent` and returns when the user presses OK or cancels (Escape, close box).
// UI thread only.
class AboutBox {
 public:
  static constexpr const char* kTitle = "关于 Trawlbox";
  static void Run(GtkWindow* parent);
};

}  // namespace trawlbox
