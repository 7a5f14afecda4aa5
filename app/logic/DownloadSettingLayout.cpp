/*
 * Computes pixel rectangles for the settings panel at the right edge of an area, and the browser
 * area left over to its left. Every size derives from the margin M, the line height H and the
 * panel width W. The download group, the save group and the two collect boxes stack downward from
 * 2M + H, each one below the last.
 */
#include "app/logic/DownloadSettingLayout.h"

#include <algorithm>
#include <cmath>

namespace trawlbox {

namespace {
// Lengths given in 96-DPI units become pixels in single precision, the fraction cut off.
int Scaled(float logical, float dpiScale) { return static_cast<int>(logical * dpiScale); }
}  // namespace

DownloadSettingGeometry LayoutDownloadSetting(const Rect& area, float dpiScale, double textScale,
                                              std::optional<int> textHeight) {
  DownloadSettingGeometry g;
  const float d = dpiScale;
  const double s = kPanelScale;

  // A quarter of the area's width, but at least 320 logical pixels: at scale 1, an area 1600 wide
  // gives 400 and one 1000 wide gives 320.
  const int width = static_cast<int>(std::max(static_cast<double>(area.right - area.left) * 0.25,
                                              static_cast<double>(Scaled(320.0f, d))));
  const int logicalWidth = static_cast<int>(static_cast<float>(width) / d);
  const int m = static_cast<int>(s * 10);
  // With a 17-pixel line at text and DPI scale 1, int(17 × 1.15) + 5 = 24; without metrics at
  // scale 1 the line is int(27.6) = 27.
  const int h = textHeight ? static_cast<int>(std::fabs(textScale * s * d) * *textHeight) + 5
                           : static_cast<int>(24 * d * s);
  g.margin = m;
  g.lineHeight = h;
  g.panelWidth = width;

  const int x0 = area.right - width + m;
  const int groupWidth = width - 2 * m;
  const int y0 = 2 * m + h;

  // Seven rows of check boxes: the five categories, then "下载原图" and "保存JSON".
  constexpr int kRows = 7;
  g.downloadGroup = Rect::FromSize(x0, y0, groupWidth, (kRows + 1) * h + m);
  const int boxWidth = Scaled(static_cast<float>(logicalWidth - 4 * m), d);
  for (int i = 0; i < 5; ++i) {
    g.categoryBoxes[i] = Rect::FromSize(x0 + m, y0 + h / 2 + m + i * h, boxWidth, h);
  }
  g.originalsBox = Rect::FromSize(x0 + m, y0 + h / 2 + m + 5 * h, boxWidth, h);
  g.writeJsonBox = Rect::FromSize(x0 + m, y0 + h / 2 + m + 6 * h, boxWidth, h);

  const int y1 = y0 + (kRows + 1) * h + 2 * m;
  g.saveGroup = Rect::FromSize(x0, y1, groupWidth, 6 * h + 7 * m);
  int offset = h / 2 + m;
  for (int i = 0; i < 6; ++i) {
    // Controls 1 and 2 (the buttons) take 108 logical pixels; the others take the panel's logical
    // width less 3M. Each rect is M narrower than its share.
    const int logical = (i == 1 || i == 2) ? 108 : logicalWidth - 3 * m;
    const int w = Scaled(static_cast<float>(logical), d);
    switch (i) {
      case 2:  // on the row of the choose button, to its right
        // Only the default case advances offset, so this control lands on control 1's row: with H
        // = 24 and M = 11, both sit at y1 + 58.
        g.saveControls[i] = Rect::FromSize(x0 + m + w, y1 + offset - h - m, w - m, h);
        break;
      case 5:  // the hint: two lines high
        g.saveControls[i] = Rect::FromSize(x0 + m, y1 + offset, w - m, 2 * h);
        break;
      default:
        g.saveControls[i] = Rect::FromSize(x0 + m, y1 + offset, w - m, h);
        offset += h + m;
        break;
    }
  }

  const int y2 = y1 + 6 * h + 8 * m;
  const int half = groupWidth / 2;
  g.collectComments = Rect::FromSize(x0, y2, half - m, h + m);
  g.collectProduct = Rect::FromSize(x0 + half, y2, half - m, h + m);

  // The browser area spans from the top of the download group down to the area's bottom.
  g.browserArea = Rect{0, y0, area.right - width, area.bottom};
  return g;
}

int PanelFontHeight(int defaultFontHeight, float dpiScale, double textScale) {
  const double factor = textScale * kPanelScale * dpiScale;
  return static_cast<int>(std::fabs(defaultFontHeight * factor));
}

}  // namespace trawlbox
