#pragma once

#include <array>
#include <optional>

#include "base/Rect.h"

namespace trawlbox {

inline constexpr int kToolbarItemCount = 6;
// Multiplies the toolbar font and sets its margin (11).
inline constexpr double kToolbarSizeFactor = 1.1;

// Where the toolbar's items go and what is left below them.
struct ToolbarGeometry {
  int margin = 0;                             // M
  int barHeight = 0;                          // H
  std::array<Rect, kToolbarItemCount> items;  // address edit, then the five buttons
  Rect rest;                                  // the client area below the bar
};

// Lays the toolbar out along the top of `client`:
//  - dpiScale: the window's DPI divided by 96 (1.0 when the toolbar has no owner);
//  - textScale: the desktop's text scaling factor;
//  - textHeight: the line height (character height plus external leading) of the platform's
//    default font in pixels; nullopt when no metrics could be had (bar height 24 × dpiScale).
// Each button takes 84 logical pixels, the address edit the width less 430 logical pixels;
// every item is 11 pixels narrower than its share. The rest starts H + 22 below the top and
// keeps the client's width and height (its origin is not added).
ToolbarGeometry LayoutToolbar(const Rect& client, float dpiScale, double textScale,
                              std::optional<int> textHeight);

// The toolbar font's character height in pixels: the default GUI font's height (in pixels)
// times textScale × 1.1 × dpiScale, the fraction cut off.
int ToolbarFontHeight(int defaultFontHeight, float dpiScale, double textScale);

}  // namespace trawlbox
