/*
 * Tests LayoutDownloadSetting. From a client rectangle, a DPI scale, a text scale and an optional
 * default font height, it gives the rectangles of a settings panel on the right and of the browser
 * area to its left. PanelFontHeight gets tests of its own. Worked examples pin exact pixels at 96
 * DPI, on a wide client, on narrow clients, at 150 percent, with text scaling and without font
 * metrics. A property test checks that the controls never overlap and stay inside their groups.
 * The figures traced below follow from the expected values.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/logic/DownloadSettingLayout.h"
#include "tests/support/RectPrinting.h"

namespace trawlbox {

namespace {

// 96 DPI, no text scaling, a default font 16 pixels high without external leading.
constexpr float kDpi96 = 1.0f;
constexpr double kNoTextScale = 1.0;
constexpr int kTextHeight = 16;

TEST(DownloadSettingLayout, WorkedExampleAt1280x720GivesTheListedRectangles) {
  // At 1280 wide the panel is 320, so the group starts at 1280 - 320 + 11 = 971 and is 320 - 22 =
  // 298 wide.
  const auto g = LayoutDownloadSetting(Rect{0, 0, 1280, 720}, kDpi96, kNoTextScale, kTextHeight);

  EXPECT_EQ(g.margin, 11);
  // 16 × 1.15 = 18.4, floored to 18, plus 5.
  EXPECT_EQ(g.lineHeight, 23);
  // The larger of 320 and a quarter of the width; here both are 320.
  EXPECT_EQ(g.panelWidth, 320);
  // Seven rows in "下载设置": the five categories, then "下载原图" and "保存JSON".
  EXPECT_EQ(g.downloadGroup, Rect::FromSize(971, 45, 298, 195));
  // The first box is 22 below the group top of 45, and each row is one line height (23) below the
  // last. The group height 195 is 8 × 23 + 11.
  const int categoryRows[] = {67, 90, 113, 136, 159};
  for (int i = 0; i < 5; ++i) {
    // Boxes sit one margin inside the group (982 = 971 + 11) and are 276 = 298 - 22 wide.
    EXPECT_EQ(g.categoryBoxes[i], Rect::FromSize(982, categoryRows[i], 276, 23)) << "box " << i;
  }
  // The sixth and seventh rows go on at the same step: 159 + 23 = 182, then 205.
  EXPECT_EQ(g.originalsBox, Rect::FromSize(982, 182, 276, 23));
  EXPECT_EQ(g.writeJsonBox, Rect::FromSize(982, 205, 276, 23));
  // Everything below the group is two lines (46) lower than with five rows.
  EXPECT_EQ(g.saveGroup, Rect::FromSize(971, 251, 298, 215));
  // The save group's top (251) is the download group's bottom (240) plus one margin. Its rows are
  // 34 = 23 + 11 apart, starting at 273.
  EXPECT_EQ(g.saveControls[0], Rect::FromSize(982, 273, 276, 23));  // save-location edit
  EXPECT_EQ(g.saveControls[1], Rect::FromSize(982, 307, 97, 23));   // "选择位置"
  EXPECT_EQ(g.saveControls[2], Rect::FromSize(1090, 307, 97, 23));  // "打开位置"
  EXPECT_EQ(g.saveControls[3], Rect::FromSize(982, 341, 276, 23));  // subfolder box
  EXPECT_EQ(g.saveControls[4], Rect::FromSize(982, 375, 276, 23));  // rule edit
  // The hint is two lines (46) tall.
  EXPECT_EQ(g.saveControls[5], Rect::FromSize(982, 409, 276, 46));  // hint
  // These sit one margin below the save group's bottom (466). Each is 138 = 276 / 2 wide, and the
  // second starts at 982 + 138 = 1120.
  EXPECT_EQ(g.collectComments, Rect::FromSize(971, 477, 138, 34));
  EXPECT_EQ(g.collectProduct, Rect::FromSize(1120, 477, 138, 34));
  // The browser gets everything left of the panel (1280 - 320 = 960), from the same top as the
  // group.
  EXPECT_EQ(g.browserArea, (Rect{0, 45, 960, 720}));
}

TEST(DownloadSettingLayout, WideClientGivesAQuarterOfItsWidthToThePanel) {
  const auto g = LayoutDownloadSetting(Rect{0, 0, 1920, 720}, kDpi96, kNoTextScale, kTextHeight);

  // A quarter of 1920.
  EXPECT_EQ(g.panelWidth, 480);
  // Everything moves right and widens with the panel.
  EXPECT_EQ(g.downloadGroup, Rect::FromSize(1451, 45, 458, 195));
  EXPECT_EQ(g.categoryBoxes[0], Rect::FromSize(1462, 67, 436, 23));
  EXPECT_EQ(g.originalsBox, Rect::FromSize(1462, 182, 436, 23));
  EXPECT_EQ(g.writeJsonBox, Rect::FromSize(1462, 205, 436, 23));
  EXPECT_EQ(g.saveControls[0], Rect::FromSize(1462, 273, 436, 23));
  // 1462 + 108 = 1570.
  EXPECT_EQ(g.saveControls[2], Rect::FromSize(1570, 307, 97, 23));  // buttons keep 108 apart
  EXPECT_EQ(g.collectComments, Rect::FromSize(1451, 477, 218, 34));
  EXPECT_EQ(g.collectProduct, Rect::FromSize(1680, 477, 218, 34));
  EXPECT_EQ(g.browserArea, (Rect{0, 45, 1440, 720}));
}

struct NarrowCase {
  const char* name;
  int clientWidth;
  int browserRight;
};

// Test names and failure reports show the case by its name.
void PrintTo(const NarrowCase& c, std::ostream* os) { *os << c.name; }

class DownloadSettingLayoutNarrow : public testing::TestWithParam<NarrowCase> {};

TEST_P(DownloadSettingLayoutNarrow, PanelStays320WideAndTheBrowserGetsTheRest) {
  const NarrowCase& c = GetParam();
  const auto g =
      LayoutDownloadSetting(Rect{0, 0, c.clientWidth, 600}, kDpi96, kNoTextScale, kTextHeight);
  EXPECT_EQ(g.panelWidth, 320);
  // The panel never shrinks below 320, so the group's left is the width less 320 plus one margin.
  EXPECT_EQ(g.downloadGroup.left, c.clientWidth - 320 + 11);
  EXPECT_EQ(g.browserArea, (Rect{0, 45, c.browserRight, 600}));
}

// In every case browserRight is the width less 320: 1279 gives 959, and 0 gives -320.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadSettingLayoutNarrow,
    testing::Values(NarrowCase{"Width1279", 1279, 959}, NarrowCase{"Width800", 800, 480},
                    NarrowCase{"Width320LeavesNothing", 320, 0},
                    // Narrower than the panel: the browser area's right edge lies left of 0.
                    NarrowCase{"Width200IsEmptyArea", 200, -120}, NarrowCase{"Width0", 0, -320}),
    [](const auto& info) { return std::string(info.param.name); });

// No two controls of the panel overlap, and each lies inside its group box, at the usual
// sizes and scales.
TEST(DownloadSettingLayout, ControlsNeverOverlapAndStayInTheirGroups) {
  // Covers the plain size, a wide client, 150 percent DPI on a narrow client, and a 1.25 text
  // scale.
  for (const auto& [width, dpi, textScale] : std::vector<std::tuple<int, float, double>>{
           {1280, 1.0f, 1.0}, {1920, 1.0f, 1.0}, {800, 1.5f, 1.0}, {1280, 1.0f, 1.25}}) {
    SCOPED_TRACE(std::to_string(width) + " " + std::to_string(dpi) + " " +
                 std::to_string(textScale));
    const auto g = LayoutDownloadSetting(Rect{0, 0, width, 900}, dpi, textScale, kTextHeight);
    // The edges are inclusive, so a control that touches its group's border still counts as
    // inside.
    const auto inside = [](const Rect& inner, const Rect& outer) {
      return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
             inner.bottom <= outer.bottom;
    };
    std::vector<Rect> all;
    for (const Rect& box : g.categoryBoxes) {
      EXPECT_TRUE(inside(box, g.downloadGroup));
      all.push_back(box);
    }
    EXPECT_TRUE(inside(g.originalsBox, g.downloadGroup));
    all.push_back(g.originalsBox);
    EXPECT_TRUE(inside(g.writeJsonBox, g.downloadGroup));
    all.push_back(g.writeJsonBox);
    for (const Rect& control : g.saveControls) {
      EXPECT_TRUE(inside(control, g.saveGroup));
      all.push_back(control);
    }
    // The two groups and the checkbox row must stack in this order without overlapping.
    EXPECT_LE(g.downloadGroup.bottom, g.saveGroup.top);
    EXPECT_LE(g.saveGroup.bottom, g.collectComments.top);
    all.push_back(g.collectComments);
    all.push_back(g.collectProduct);
    for (std::size_t a = 0; a < all.size(); ++a) {
      for (std::size_t b = a + 1; b < all.size(); ++b) {
        // The comparisons are strict, so two rectangles that only share an edge do not overlap.
        const bool overlap = all[a].left < all[b].right && all[b].left < all[a].right &&
                             all[a].top < all[b].bottom && all[b].top < all[a].bottom;
        EXPECT_FALSE(overlap) << "controls " << a << " and " << b;
      }
    }
  }
}

TEST(DownloadSettingLayout, NarrowerThanThePanelGivesAnEmptyBrowserArea) {
  const auto g = LayoutDownloadSetting(Rect{0, 0, 300, 600}, kDpi96, kNoTextScale, kTextHeight);
  // 300 - 320 leaves a width of -20.
  EXPECT_LT(g.browserArea.Width(), 0);
}

TEST(DownloadSettingLayout, At150PercentMarginsStayWhileWidthsAndLineHeightGrow) {
  const auto g = LayoutDownloadSetting(Rect{0, 0, 1280, 720}, 1.5f, kNoTextScale, kTextHeight);

  // The margin stays 11 while widths and line height scale with the DPI.
  EXPECT_EQ(g.margin, 11);
  EXPECT_EQ(g.panelWidth, 480);     // at least 320 × 1.5
  EXPECT_EQ(g.lineHeight, 27 + 5);  // 16 × 1.15 × 1.5 = 27.6
  // The left is 1280 - 480 + 11 = 811, the top is 2 × 11 + 32 = 54, the width is 480 - 22 = 458,
  // and the height is 8 × 32 + 11 = 267.
  EXPECT_EQ(g.downloadGroup, Rect::FromSize(811, 54, 458, 8 * 32 + 11));
  // Logical width 320, category width (320 - 44) × 1.5.
  EXPECT_EQ(g.categoryBoxes[0], Rect::FromSize(822, 54 + 16 + 11, 414, 32));
  EXPECT_EQ(g.originalsBox, Rect::FromSize(822, 54 + 16 + 11 + 5 * 32, 414, 32));
  EXPECT_EQ(g.writeJsonBox, Rect::FromSize(822, 54 + 16 + 11 + 6 * 32, 414, 32));
  // The download group's bottom (54 + 267) plus one margin gives 332.
  EXPECT_EQ(g.saveGroup.top, 54 + 8 * 32 + 22);
  // The buttons are 108 logical pixels: 162 wide before the margin.
  EXPECT_EQ(g.saveControls[1].Width(), 151);
  // The second button is 162 scaled pixels right of the first.
  EXPECT_EQ(g.saveControls[2].left, 822 + 162);
  // 1280 - 480 = 800.
  EXPECT_EQ(g.browserArea, (Rect{0, 54, 800, 720}));
}

TEST(DownloadSettingLayout, BrowserAreaTopIsAlwaysTwoMarginsPlusALine) {
  // The offered top is ignored, even when negative or far down; the layout always starts at 2 × 11
  // + 23.
  for (int top : {-50, 0, 45, 300}) {
    const auto g =
        LayoutDownloadSetting(Rect{0, top, 1280, 720}, kDpi96, kNoTextScale, kTextHeight);
    EXPECT_EQ(g.browserArea.top, 45) << "offered top " << top;
    EXPECT_EQ(g.downloadGroup.top, 45) << "offered top " << top;
  }
}

TEST(DownloadSettingLayout, TextScaleEnlargesTheLineHeight) {
  // 16 × 1.5 × 1.15 = 27.6 → 27 + 5.
  const auto g = LayoutDownloadSetting(Rect{0, 0, 1280, 720}, kDpi96, 1.5, kTextHeight);
  EXPECT_EQ(g.lineHeight, 32);
  // Two margins plus the scaled line height.
  EXPECT_EQ(g.browserArea.top, 22 + 32);
  EXPECT_EQ(g.panelWidth, 320);  // the text scale does not widen the panel
}

TEST(DownloadSettingLayout, WithoutFontMetricsTheLineHeightFallsBackTo24Scaled) {
  // The fallback adds no 5: 27.6 is just floored to 27.
  EXPECT_EQ(
      LayoutDownloadSetting(Rect{0, 0, 1280, 720}, kDpi96, kNoTextScale, std::nullopt).lineHeight,
      27);  // 24 × 1.15 = 27.6
  EXPECT_EQ(
      LayoutDownloadSetting(Rect{0, 0, 1280, 720}, 2.0f, kNoTextScale, std::nullopt).lineHeight,
      55);  // 24 × 2 × 1.15 = 55.2
}

TEST(DownloadSettingLayout, PanelFontIsTheDefaultFontTimesTextScaleAndPanelScale) {
  // The result is |height| × 1.15 × DPI scale × text scale, truncated rather than rounded, so
  // 14.95 gives 14.
  EXPECT_EQ(PanelFontHeight(13, 1.0f, 1.0), 14);   // 14.95
  EXPECT_EQ(PanelFontHeight(11, 1.0f, 1.0), 12);   // 12.65
  EXPECT_EQ(PanelFontHeight(13, 1.5f, 1.0), 22);   // 22.425
  EXPECT_EQ(PanelFontHeight(13, 1.0f, 2.0), 29);   // 29.9
  EXPECT_EQ(PanelFontHeight(-13, 1.0f, 1.0), 14);  // a negative height counts by its size
}

}  // namespace
}  // namespace trawlbox
