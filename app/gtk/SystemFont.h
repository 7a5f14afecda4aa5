#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace trawlbox {

// The desktop's default interface font (GTK's "gtk-font-name"), the base of the toolbar and
// panel fonts and the source of their line height. Sizes are taken at 96 DPI: the desktop's
// text scaling is applied once, by the layout, through TextScale. UI thread only.
class SystemFont {
 public:
  // The default font's character height in pixels at 96 DPI (10 pt gives 13).
  static int PixelHeight();
  // The line height (ascent + descent + line gap) in whole pixels of the default font at
  // 96 DPI, for Chinese text, measured with the font machinery of `widget`'s screen;
  // nullopt when no metrics can be had.
  static std::optional<int> LineHeight(GtkWidget* widget);
  // The CSS that draws a widget's text in `family` at `pixelHeight` pixels on the screen,
  // whatever font resolution the desktop sets.
  static std::string FontCss(const std::string& family, int pixelHeight);

 private:
  static PangoFontDescription* DefaultDescription();
};

}  // namespace trawlbox
