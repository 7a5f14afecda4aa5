#pragma once

#include <gtk/gtk.h>

#include <string>

#include "app/logic/ToolbarLayout.h"

namespace trawlbox {

// Item indexes of the toolbar (kToolbarItemCount of them), in their order on screen and in
// the tab list.
inline constexpr int kAddressEditIndex = 0;
inline constexpr int kGoItem = 1;
inline constexpr int kReloadItem = 2;
inline constexpr int kBackItem = 3;
inline constexpr int kForwardItem = 4;
inline constexpr int kCancelItem = 5;

// The toolbar as the components see it: the address edit's text and which items are
// enabled. The window's toolbar implements it. UI thread only.
class ToolbarControls {
 public:
  virtual ~ToolbarControls() = default;
  virtual void EnableItem(int index, bool enabled) = 0;
  // The control of an item; index 0 is the address edit (a GtkEntry).
  virtual GtkWidget* Item(int index) const = 0;
  virtual std::string AddressText() const = 0;
  virtual void SetAddressText(const std::string& text) = 0;
};

}  // namespace trawlbox
