/*
 * Paints the splash picture once, at its fixed size, into an image surface kept for the program's
 * life, and draws it stretched into any area. Paint lays down a vertical gradient, a ring of dots
 * and two lines of text. DrawText centres each line across the picture's width and on a given y.
 * Draw clips to the area and scales the cached surface to fill it, inside save and restore, so the
 * caller's clip and transform come back unchanged.
 */
#include "app/frame/SplashPicture.h"

#include <pango/pangocairo.h>

#include <cmath>

#include "app/gtk/GObjectPtr.h"
#include "app/gtk/InterfaceLanguage.h"

namespace trawlbox {

namespace {

void DrawText(cairo_t* cr, const char* text, const char* font, double centerY, double r, double g,
              double b) {
  // Each line gets its own layout whose context language is the interface tag, so the characters
  // take their simplified-Chinese forms; pango_layout_context_changed makes the layout pick up
  // that change before the text is measured.
  const GObjectPtr<PangoLayout> layout(pango_cairo_create_layout(cr));
  pango_context_set_language(pango_layout_get_context(layout.get()),
                             pango_language_from_string(InterfaceLanguage::kTag));
  pango_layout_context_changed(layout.get());
  PangoFontDescription* description = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout.get(), description);
  pango_font_description_free(description);
  pango_layout_set_text(layout.get(), text, -1);
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(layout.get(), &width, &height);
  cairo_set_source_rgb(cr, r, g, b);
  // The measured pixel size centres the line: a 300-pixel-wide line starts at x = (994 - 300) / 2
  // = 347, and y places the middle of the line on centerY.
  cairo_move_to(cr, (SplashPicture::kWidth - width) / 2.0, centerY - height / 2.0);
  pango_cairo_show_layout(cr, layout.get());
}

cairo_surface_t* Paint() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, SplashPicture::kWidth,
                                                        SplashPicture::kHeight);
  cairo_t* cr = cairo_create(surface);

  // A quiet background fading from white to a light blue-grey.
  cairo_pattern_t* background = cairo_pattern_create_linear(0, 0, 0, SplashPicture::kHeight);
  cairo_pattern_add_color_stop_rgb(background, 0, 1.0, 1.0, 1.0);
  cairo_pattern_add_color_stop_rgb(background, 1, 0.90, 0.93, 0.97);
  cairo_set_source(cr, background);
  cairo_paint(cr);
  cairo_pattern_destroy(background);

  // A ring of dots, lighter towards its tail, as a sign that something is loading.
  const double cx = SplashPicture::kWidth / 2.0;
  // The ring is centred 60 pixels above the middle, at (497, 280.5); the two text lines are
  // centred 120 and 180 pixels below that point.
  const double cy = SplashPicture::kHeight / 2.0 - 60;
  constexpr int kDots = 12;
  for (int i = 0; i < kDots; ++i) {
    const double angle = 2 * G_PI * i / kDots;
    // Shade rises from 0.25 for the first dot to 0.25 + 0.6 × 11/12 = 0.8 for the last, with blue
    // fixed at 0.9, so the dots grow paler around the ring.
    const double shade = 0.25 + 0.6 * i / kDots;
    cairo_set_source_rgb(cr, shade, shade + 0.05, 0.9);
    cairo_arc(cr, cx + 48 * std::cos(angle), cy + 48 * std::sin(angle), 9, 0, 2 * G_PI);
    cairo_fill(cr);
  }

  DrawText(cr, "加载浏览器组件中...", "Noto Sans CJK SC 30", cy + 120, 0.20, 0.27, 0.40);
  DrawText(cr, "Trawlbox", "Liberation Sans 16", cy + 180, 0.45, 0.50, 0.60);

  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

}  // namespace

cairo_surface_t* SplashPicture::Surface() {
  // A function-local static paints on first use only, and later calls return the same surface.
  static cairo_surface_t* const surface = Paint();
  return surface;
}

void SplashPicture::Draw(cairo_t* cr, const Rect& area) {
  if (area.Width() <= 0 || area.Height() <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, area.left, area.top, area.Width(), area.Height());
  cairo_clip(cr);
  cairo_translate(cr, area.left, area.top);
  // The two factors are independent: a 497 × 340 area scales by 0.5 horizontally and by 340/681,
  // about 0.499, vertically.
  cairo_scale(cr, static_cast<double>(area.Width()) / kWidth,
              static_cast<double>(area.Height()) / kHeight);
  cairo_set_source_surface(cr, Surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace trawlbox
