#pragma once

#include <cairo.h>

#include "base/Rect.h"

namespace trawlbox {

// The picture shown in the view area while the window has no browser view: 994 × 681
// pixels with the text "加载浏览器组件中..." (loading the browser component), drawn once by
// the program itself and shared by every window. UI thread only.
class SplashPicture {
 public:
  static constexpr int kWidth = 994;
  static constexpr int kHeight = 681;

  // The picture (owned by this class; do not destroy).
  static cairo_surface_t* Surface();
  // Stretches the whole picture over `area` (both directions scaled independently). An
  // empty area draws nothing.
  static void Draw(cairo_t* cr, const Rect& area);
};

}  // namespace trawlbox
