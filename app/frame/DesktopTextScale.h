#pragma once

#include <functional>

namespace trawlbox {

// The desktop's text scaling factor (the user's text size): the font resolution the desktop
// gives GTK (its Xft DPI, which GNOME's "text-scaling-factor" and other desktops' font DPI
// settings set) divided by 96; 1.0 when the desktop sets none. UI thread only.
class DesktopTextScale {
 public:
  // onChange runs on the UI thread whenever the desktop changes the factor.
  explicit DesktopTextScale(std::function<void()> onChange);
  ~DesktopTextScale();
  DesktopTextScale(const DesktopTextScale&) = delete;
  DesktopTextScale& operator=(const DesktopTextScale&) = delete;

  // The factor; 1.0 when the desktop gives no font resolution.
  static double Factor();

 private:
  std::function<void()> onChange_;
  void* settings_ = nullptr;  // GtkSettings, not owned
  unsigned long handler_ = 0;
};

}  // namespace trawlbox
