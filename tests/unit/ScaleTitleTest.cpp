/*
 * Checks TitleWithScale, which adds a " (Label: N%)" suffix to a window title or replaces the last
 * one. It also checks NextZoomStep, which moves a zoom factor to its neighbouring step and stops
 * at both ends. The suffix cases are listed by name, and PrintTo makes a failure show that name.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/logic/ScaleTitle.h"

namespace trawlbox {
namespace {

struct TitleCase {
  const char* name;
  std::string title;
  std::string_view label;
  double scale;
  std::string expected;
};

// Test names and failure reports show the case by its name.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class ScaleTitleTest : public testing::TestWithParam<TitleCase> {};

// The percentage is the scale times 100 cut to a whole number, but not below an inexact factor's
// intent: 1.1 gives 110, not 109, while 0.333 gives 33. Replacing cuts the title from the label's
// last occurrence onward, so a zoom suffix also drops a rasterization suffix after it. An empty
// title still gets its leading space.
TEST_P(ScaleTitleTest, AppendsOrReplacesTheSuffix) {
  const TitleCase& c = GetParam();
  EXPECT_EQ(TitleWithScale(c.title, c.label, c.scale), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleTitleTest,
    testing::Values(
        TitleCase{"FirstZoom", "A - Page", kZoomTitleLabel, 1.25, "A - Page (Zoom: 125%)"},
        TitleCase{"LaterZoomReplaces", "Page (Zoom: 125%)", kZoomTitleLabel, 1.5,
                  "Page (Zoom: 150%)"},
        TitleCase{"BackTo100StaysShown", "Page (Zoom: 150%)", kZoomTitleLabel, 1.0,
                  "Page (Zoom: 100%)"},
        TitleCase{"InexactFactorIsNotCutLow", "Page", kZoomTitleLabel, 1.1, "Page (Zoom: 110%)"},
        TitleCase{"FractionIsTruncated", "Page", kZoomTitleLabel, 0.333, "Page (Zoom: 33%)"},
        TitleCase{"RasterizationAfterZoom", "Page (Zoom: 110%)", kRasterizationTitleLabel, 1.5,
                  "Page (Zoom: 110%) (RasterizationScale: 150%)"},
        TitleCase{"ZoomCutsALaterRasterizationSuffix",
                  "Page (Zoom: 110%) (RasterizationScale: 150%)", kZoomTitleLabel, 0.9,
                  "Page (Zoom: 90%)"},
        TitleCase{"OnlyTheLastLabelIsCut", "Zoom (Zoom: 1) (Zoom: 110%)", kZoomTitleLabel, 2.0,
                  "Zoom (Zoom: 1) (Zoom: 200%)"},
        TitleCase{"EmptyTitle", "", kZoomTitleLabel, 1.75, " (Zoom: 175%)"}),
    [](const testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

// From 1.0 the neighbours are 1.1 and 0.9. A factor between steps, such as 1.05, goes to the next
// step in the chosen direction. 5.0 going up and 0.25 going down come back unchanged.
TEST(ZoomStepTest, StepsUpAndDownAndStopsAtTheEnds) {
  EXPECT_DOUBLE_EQ(NextZoomStep(1.0, true), 1.1);
  EXPECT_DOUBLE_EQ(NextZoomStep(1.0, false), 0.9);
  EXPECT_DOUBLE_EQ(NextZoomStep(1.05, true), 1.1);  // between steps: the next one
  EXPECT_DOUBLE_EQ(NextZoomStep(1.05, false), 1.0);
  EXPECT_DOUBLE_EQ(NextZoomStep(5.0, true), 5.0);
  EXPECT_DOUBLE_EQ(NextZoomStep(0.25, false), 0.25);
}

}  // namespace
}  // namespace trawlbox
