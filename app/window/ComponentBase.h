#pragma once

#include "app/window/WindowMessage.h"

namespace trawlbox {

class WindowServices;

// The base of the parts a main window owns while a view exists (page title, process,
// settings, view and capture control). The window offers every message to its components in
// the order they were added; the first that returns true has taken it, and neither later
// components nor the window see it. The window deletes its components last first.
// UI thread only.
class ComponentBase {
 public:
  virtual ~ComponentBase() = default;
  // Returns true when the component handled the message. The base takes nothing.
  virtual bool OnWindowMessage(WindowServices& window, const WindowMessage& message);
};

}  // namespace trawlbox
