// A rectangle in pixels.
#pragma once

namespace trawlbox {

// A rectangle in window pixels, as the layout of the toolbar, the settings panel and the
// view area uses it: left and top inside, right and bottom just outside. A rectangle whose
// right edge lies left of its left edge is empty (its width is negative).
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  // The rectangle of a control placed at (x, y) with the given width and height.
  static constexpr Rect FromSize(int x, int y, int width, int height) {
    return Rect{x, y, x + width, y + height};
  }
  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }

  bool operator==(const Rect&) const = default;
};

}  // namespace trawlbox
