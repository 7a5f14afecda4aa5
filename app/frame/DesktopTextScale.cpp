/*
 * Watches the desktop's font resolution setting and calls the owner's callable on each change;
 * Factor turns the screen resolution into a scale relative to 96 dots per inch.
 */
#include "app/frame/DesktopTextScale.h"

#include <gtk/gtk.h>

#include <utility>

namespace trawlbox {

DesktopTextScale::DesktopTextScale(std::function<void()> onChange)
    : onChange_(std::move(onChange)) {
  GtkSettings* settings = gtk_settings_get_default();
  // Without default settings no handler is connected and settings_ is not set, so the destructor
  // disconnects nothing.
  if (!settings) return;
  settings_ = settings;
  // GTK updates the screen's font resolution before other handlers of this notice run.
  handler_ = g_signal_connect(settings, "notify::gtk-xft-dpi",
                              G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                                auto* scale = static_cast<DesktopTextScale*>(self);
                                if (scale->onChange_) scale->onChange_();
                              }),
                              this);
}

DesktopTextScale::~DesktopTextScale() {
  if (settings_) g_signal_handler_disconnect(settings_, handler_);
}

double DesktopTextScale::Factor() {
  GdkScreen* screen = gdk_screen_get_default();
  const double resolution = screen ? gdk_screen_get_resolution(screen) : -1;
  // A missing screen or unset resolution gives 1.0; 144 dpi gives 144 / 96 = 1.5.
  return resolution > 0 ? resolution / 96.0 : 1.0;
}

}  // namespace trawlbox
