/*
 * Checks the geometry LayoutToolbar computes from the client rectangle, the display scale, the
 * text scale and, when known, the default font height. The result is an address edit, then a row
 * of buttons, then the area left below the bar. The numbers pin the arithmetic: the 11-pixel
 * margin and the 6 added to the font height are not scaled, and fractional heights are truncated.
 */
#include <gtest/gtest.h>

#include "app/logic/ToolbarLayout.h"
#include "tests/support/RectPrinting.h"

namespace trawlbox {
namespace {

TEST(ToolbarLayout, At96DpiButtonsStand84ApartAnd73Wide) {
  // A default font 16 pixels high: H = 16 × 1.1 + 6 = 23.
  const ToolbarGeometry g = LayoutToolbar(Rect{0, 0, 1280, 720}, 1.0f, 1.0, 16);
  EXPECT_EQ(g.margin, 11);
  EXPECT_EQ(g.barHeight, 23);
  // The address edit: the width less 430 logical pixels, less the margin; one pixel lower
  // and two shorter than the buttons.
  EXPECT_EQ(g.items[0], Rect::FromSize(11, 12, 1280 - 430 - 11, 21));
  // The edit ends at 11 + 839 = 850, and the first button starts one margin after that.
  int x = 11 + 850;
  for (int i = 1; i < kToolbarItemCount; ++i) {
    // 73 = 84 - 11: the pitch scales, but the margin taken from it does not.
    EXPECT_EQ(g.items[i], Rect::FromSize(x, 11, 73, 23)) << "button " << i;
    x += 84;
  }
  // The rest starts two margins below the bar: 23 + 22 = 45.
  EXPECT_EQ(g.rest, (Rect{0, 45, 1280, 720}));
}

TEST(ToolbarLayout, At150PercentButtonsStand126ApartAnd115Wide) {
  const ToolbarGeometry g = LayoutToolbar(Rect{0, 0, 1920, 1080}, 1.5f, 1.0, 16);
  EXPECT_EQ(g.margin, 11);         // not scaled
  EXPECT_EQ(g.barHeight, 26 + 6);  // 16 × 1.65 = 26.4
  // Logical width 1280: the edit takes (1280 - 430) × 1.5 = 1275.
  EXPECT_EQ(g.items[0], Rect::FromSize(11, 12, 1275 - 11, 30));
  for (int i = 1; i < kToolbarItemCount; ++i) {
    EXPECT_EQ(g.items[i].left - g.items[i - 1].left, i == 1 ? 1275 : 126) << "item " << i;
    // 115 = 126 - 11, not 73 × 1.5.
    EXPECT_EQ(g.items[i].Width(), 115) << "button " << i;
    EXPECT_EQ(g.items[i].Height(), 32) << "button " << i;
  }
  EXPECT_EQ(g.rest, (Rect{0, 32 + 22, 1920, 1080}));
}

TEST(ToolbarLayout, TextScaleRaisesTheBarButNotTheWidths) {
  const ToolbarGeometry g = LayoutToolbar(Rect{0, 0, 1280, 720}, 1.0f, 1.5, 16);
  EXPECT_EQ(g.barHeight, 26 + 6);  // 16 × 1.65 = 26.4
  EXPECT_EQ(g.items[1].Width(), 73);
  EXPECT_EQ(g.rest.top, 32 + 22);
}

TEST(ToolbarLayout, WithoutFontMetricsTheBarIs24Scaled) {
  EXPECT_EQ(LayoutToolbar(Rect{0, 0, 1280, 720}, 1.0f, 1.0, std::nullopt).barHeight, 24);
  // 24 × 1.5 = 36: this fallback scales as a whole, unlike the height built from the font.
  EXPECT_EQ(LayoutToolbar(Rect{0, 0, 1280, 720}, 1.5f, 1.0, std::nullopt).barHeight, 36);
}

TEST(ToolbarLayout, TheRestKeepsTheClientSizeNotItsOrigin) {
  const ToolbarGeometry g = LayoutToolbar(Rect{100, 50, 900, 650}, 1.0f, 1.0, 16);
  // Rect braces take left, top, right and bottom, so 900 - 100 by 650 - 50 gives 800 by 600,
  // placed at 0.
  EXPECT_EQ(g.rest, (Rect{0, 45, 800, 600}));
  EXPECT_EQ(g.items[0].left, 11);  // items are placed from the window's left edge
  EXPECT_EQ(g.items[0].Width(), 800 - 430 - 11);
}

TEST(ToolbarLayout, FontIsTheDefaultFontTimesTextScaleAnd1Point1) {
  // Results are truncated, not rounded: 14.3 becomes 14 and 21.45 becomes 21, and the text scale
  // multiplies in the same way as the display scale.
  EXPECT_EQ(ToolbarFontHeight(13, 1.0f, 1.0), 14);  // 14.3
  EXPECT_EQ(ToolbarFontHeight(11, 1.0f, 1.0), 12);  // 12.1
  EXPECT_EQ(ToolbarFontHeight(13, 1.5f, 1.0), 21);  // 21.45
  EXPECT_EQ(ToolbarFontHeight(13, 1.0f, 1.5), 21);
}

}  // namespace
}  // namespace trawlbox
