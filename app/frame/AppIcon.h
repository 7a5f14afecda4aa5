#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace trawlbox {

// The program's window icon, drawn by the program itself: a rounded blue square with a
// white fishing net over a product box. UI thread only.
class AppIcon {
 public:
  // A new square picture `size` pixels wide; the caller unrefs it.
  static GdkPixbuf* Pixbuf(int size);
};

}  // namespace trawlbox
