/*
 * Computes pixel rectangles for a row of items across the top of a client area: an address edit
 * that stretches, then fixed-width buttons, with the client area below the row left over.
 */
#include "app/logic/ToolbarLayout.h"

#include <cmath>

namespace trawlbox {

ToolbarGeometry LayoutToolbar(const Rect& client, float dpiScale, double textScale,
                              std::optional<int> textHeight) {
  ToolbarGeometry g;
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  const float s = dpiScale;
  const int logicalWidth = static_cast<int>(static_cast<float>(width) / s);
  // With a 17-pixel line at scale 1, int(17 × 1.1) + 6 = 24; without metrics, the bar is int(24 ×
  // dpiScale).
  const int h =
      textHeight
          ? static_cast<int>(*textHeight * std::fabs(textScale * kToolbarSizeFactor * dpiScale)) + 6
          : static_cast<int>(s * 24);
  const int m = static_cast<int>(kToolbarSizeFactor * 10);
  g.margin = m;
  g.barHeight = h;

  int x = m;
  for (int i = 0; i < kToolbarItemCount; ++i) {
    const int logical = i == 0 ? logicalWidth - 430 : 84;
    const int scaled = static_cast<int>(static_cast<float>(logical) * s);
    // The address edit sits one pixel lower and is two pixels shorter than the buttons; in a
    // client 1000 wide it spans 559 pixels from x = 11.
    g.items[i] =
        i == 0 ? Rect::FromSize(x, m + 1, scaled - m, h - 2) : Rect::FromSize(x, m, scaled - m, h);
    x += scaled;
  }
  g.rest = Rect{0, h + 2 * m, width, height};
  return g;
}

int ToolbarFontHeight(int defaultFontHeight, float dpiScale, double textScale) {
  const double scale = textScale * kToolbarSizeFactor * dpiScale;
  return static_cast<int>(std::fabs(defaultFontHeight * scale));
}

}  // namespace trawlbox
