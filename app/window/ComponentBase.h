#pragma once

#include "app/WindowMessage.h"

namespace trawlbox {

class AppWindow;

// The base of the parts a main window owns while a view exists (file, process, script,
// settings, view and capture control). The window offers every message to its components in
// the order they were added; the first that returns true has taken it, and neither later
// components nor the window see it. The window deletes its components last first.
// UI thread only.
class ComponentBase {
 public:
  virtual ~ComponentBase() = default;
  // Returns true when the component handled the message. The base takes nothing.
  virtual bool OnWindowMessage(AppWindow& window, const WindowMessage& message);
};

}  // namespace trawlbox
