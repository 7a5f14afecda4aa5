#pragma once

#include <gtk/gtk.h>

#include <array>
#include <string>

#include "app/gtk/GObjectPtr.h"
#include "app/logic/ToolbarLayout.h"
#include "app/window/CommandIds.h"
#include "app/window/ControlHost.h"
#include "app/window/ToolbarControls.h"

namespace trawlbox {

// One item of the toolbar: its text (none for the address edit) and its command id.
struct ToolbarItemSpec {
  const char* text;
  int commandId;
};

// The items in their order on screen and in the tab list.
inline constexpr std::array<ToolbarItemSpec, kToolbarItemCount> kToolbarItems = {{
    {"", kCommandAddressEdit},
    {"转到", kCommandGo},
    {"刷新", kCommandReload},
    {"返回", kCommandBack},
    {"前进", kCommandForward},
    {"取消", kCommandCancel},
}};

// The strip along the top of the main window: the address edit and five buttons. It creates
// and places the items and keeps their font ("Arial" at the default font's size × 1.1 ×
// text scale × DPI scale); what the items do and when they are enabled is decided by the
// capture engine's window component. Buttons send their command id to the owner's command
// dispatch. UI thread only.
class Toolbar : public ToolbarControls {
 public:
  Toolbar() = default;
  ~Toolbar() override;
  Toolbar(const Toolbar&) = delete;
  Toolbar& operator=(const Toolbar&) = delete;

  // Creates the six items on the owner's control parent, all disabled, with their font, and
  // lays them out in the owner's current client area. Called once.
  void Initialize(ControlHost& owner);
  bool IsInitialized() const { return owner_ != nullptr; }

  // Places the items along the top of `client` and returns the area below them.
  Rect Resize(const Rect& client);
  void EnableItem(int index, bool enabled) override;
  // The control of an item; index 0 is the address edit (a GtkEntry).
  GtkWidget* Item(int index) const override { return items_[index]; }
  // Builds the font again from the current DPI and text scale and gives it to every item.
  void UpdateFont();
  // The font's character height in pixels.
  int FontPixelHeight() const { return fontPixelHeight_; }

  std::string AddressText() const override;
  void SetAddressText(const std::string& text) override;
  // Shows or hides every item (hidden while a page shows an element in fullscreen).
  void SetVisible(bool visible);

 private:
  ControlHost* owner_ = nullptr;
  GObjectPtr<GtkCssProvider> font_;
  int fontPixelHeight_ = 0;
  std::array<GtkWidget*, kToolbarItemCount> items_{};
};

}  // namespace trawlbox
