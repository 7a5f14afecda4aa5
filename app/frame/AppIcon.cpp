/*
 * Draws the program icon with cairo on a 64-unit grid scaled to the requested size, then copies it
 * into a new GdkPixbuf. The icon is a blue rounded square, a yellow rectangle and white strokes
 * forming a net over it.
 */
#include "app/frame/AppIcon.h"

#include <cairo.h>
#include <gdk/gdk.h>

#include <cmath>

namespace trawlbox {

GdkPixbuf* AppIcon::Pixbuf(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  // All coordinates below are on a 64×64 grid: size 48 scales by 0.75, so the 12-unit corner
  // radius becomes 9 pixels.
  cairo_scale(cr, size / 64.0, size / 64.0);

  // Rounded square.
  const double r = 12;
  cairo_new_sub_path(cr);
  cairo_arc(cr, 64 - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, 64 - r, 64 - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, 64 - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.16, 0.42, 0.80);
  cairo_fill(cr);

  // A box.
  cairo_set_source_rgb(cr, 1, 0.82, 0.35);
  cairo_rectangle(cr, 20, 30, 24, 20);
  cairo_fill(cr);

  // A net drawn over it.
  cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
  cairo_set_line_width(cr, 2.5);
  // Four slanted lines with tops at x 12, 24, 36, 48 (y 12) and bottoms at x 18, 27, 36, 45 (y
  // 54), so they draw together towards the bottom.
  for (int i = 0; i < 4; ++i) {
    cairo_move_to(cr, 12 + i * 12, 12);
    cairo_line_to(cr, 18 + i * 9, 54);
  }
  // Four horizontal lines at y 14, 26, 38 and 50, from x 12 to 52.
  for (int i = 0; i < 4; ++i) {
    cairo_move_to(cr, 12, 14 + i * 12);
    cairo_line_to(cr, 52, 14 + i * 12);
  }
  // One stroke draws all eight lines collected in the path.
  cairo_stroke(cr);

  cairo_destroy(cr);
  // Copies the pixels out, so the surface can be destroyed right after.
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
  cairo_surface_destroy(surface);
  return pixbuf;
}

}  // namespace trawlbox
