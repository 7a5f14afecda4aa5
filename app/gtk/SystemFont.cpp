#include "app/gtk/SystemFont.h"

#include <pango/pangocairo.h>

#include <cmath>

#include "app/gtk/GObjectPtr.h"

namespace trawlbox {

namespace {
constexpr double kReferenceDpi = 96.0;
constexpr int kFallbackPixelHeight = 13;  // "Sans 10" at 96 DPI
}  // namespace

PangoFontDescription* SystemFont::DefaultDescription() {
  gchar* name = nullptr;
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_get(settings, "gtk-font-name", &name, nullptr);
  }
  PangoFontDescription* description = pango_font_description_from_string(name ? name : "Sans 10");
  g_free(name);
  return description;
}

int SystemFont::PixelHeight() {
  PangoFontDescription* description = DefaultDescription();
  const int size = pango_font_description_get_size(description);
  const bool absolute = pango_font_description_get_size_is_absolute(description);
  pango_font_description_free(description);
  if (size <= 0) return kFallbackPixelHeight;
  const double points_or_pixels = static_cast<double>(size) / PANGO_SCALE;
  const double pixels = absolute ? points_or_pixels : points_or_pixels * kReferenceDpi / 72.0;
  return static_cast<int>(std::lround(pixels));
}

std::optional<int> SystemFont::LineHeight(GtkWidget* widget) {
  if (!widget) return std::nullopt;
  const GObjectPtr<PangoContext> context(gtk_widget_create_pango_context(widget));
  if (!context) return std::nullopt;
  // The desktop's text scaling may already sit in the screen resolution; measure at 96 DPI
  // so that it is applied once, by the layout formulas.
  pango_cairo_context_set_resolution(context.get(), kReferenceDpi);
  PangoFontDescription* description = DefaultDescription();
  PangoFontMetrics* metrics =
      pango_context_get_metrics(context.get(), description, pango_language_from_string("zh-cn"));
  pango_font_description_free(description);
  if (!metrics) return std::nullopt;
  int height = pango_font_metrics_get_height(metrics);
  if (height <= 0) {
    height = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
  }
  pango_font_metrics_unref(metrics);
  if (height <= 0) return std::nullopt;
  return (height + PANGO_SCALE - 1) / PANGO_SCALE;
}

std::string SystemFont::FontCss(const std::string& family, int pixelHeight) {
  // A CSS size in px stays that many pixels whatever font resolution the desktop sets (GTK
  // converts it to points at that resolution), so the desktop's text scaling, which the
  // pixel height already holds through TextScale, is applied once.
  return "font-family: \"" + family + "\"; font-size: " + std::to_string(pixelHeight) +
         "px; font-weight: normal; font-style: normal;";
}

}  // namespace trawlbox
