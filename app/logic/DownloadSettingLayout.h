#pragma once

#include <array>
#include <optional>

#include "base/Rect.h"

namespace trawlbox {

// The settings panel's own scale: it multiplies the font size and sets the margin (11).
inline constexpr double kPanelScale = 1.15;

// Where every control of the settings panel goes, and what it leaves for the browser view.
struct DownloadSettingGeometry {
  int margin = 0;                     // M
  int lineHeight = 0;                 // H
  int panelWidth = 0;                 // W
  Rect downloadGroup;                 // group box "下载设置"
  std::array<Rect, 5> categoryBoxes;  // the five category check boxes, index 0 to 4
  Rect originalsBox;                  // "下载原图", the group's sixth row
  Rect writeJsonBox;                  // "保存JSON", the group's seventh row
  Rect saveGroup;                     // group box "保存位置"
  std::array<Rect, 6> saveControls;   // save-location edit, the two buttons, subfolder box,
                                      // rule edit, hint
  Rect collectComments;               // "采集评论"
  Rect collectProduct;                // "采集商品信息"
  Rect browserArea;                   // what is left for the view
};

// Lays the panel out at the right edge of `area`.
//  - dpiScale: the window's DPI divided by 96 (1.0 when the panel has no owner);
//  - textScale: the desktop's text scaling factor (1.0 when none is set);
//  - textHeight: the line height (character height plus external leading) of the platform's
//    default font in pixels; nullopt when no metrics could be had, which selects the
//    fallback line height 24 × dpiScale × 1.15.
// The group "下载设置" holds seven rows: the five category boxes, then "下载原图" and
// "保存JSON" below them.
// The panel is a quarter of the width, at least 320 logical pixels. The browser area starts
// at the left edge 0 and at the top 2M + H, whatever the top of `area` is; when the area is
// narrower than the panel, the browser area's right edge lies left of its left edge.
DownloadSettingGeometry LayoutDownloadSetting(const Rect& area, float dpiScale, double textScale,
                                              std::optional<int> textHeight);

// The panel font's character height in pixels: the default GUI font's height (in pixels)
// times textScale × 1.15 × dpiScale, the fraction cut off.
int PanelFontHeight(int defaultFontHeight, float dpiScale, double textScale);

}  // namespace trawlbox
