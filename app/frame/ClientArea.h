#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace trawlbox {

// The main window's client area: a GtkLayout that, each time it gets its size, first lets
// the window lay out its controls for that size and then places them. Laying out from inside
// the allocation this way puts the controls in place in the same frame; a layout made after
// the container's allocation would only take effect with the next one.
class ClientArea {
 public:
  // A new client area; beforeAllocate runs with the new allocation each time the area is
  // allocated, before its children are placed. The callable lives as long as the widget.
  static GtkWidget* Create(std::function<void(const GtkAllocation&)> beforeAllocate);
};

}  // namespace trawlbox
