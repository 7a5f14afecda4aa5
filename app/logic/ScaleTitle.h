#pragma once

#include <string>
#include <string_view>

namespace trawlbox {

// The labels of the scale suffixes the view adds to the window's document title.
inline constexpr std::string_view kZoomTitleLabel = " (Zoom: ";
inline constexpr std::string_view kRasterizationTitleLabel = " (RasterizationScale: ";

// The document title with a scale shown at its end: the title cut at the last occurrence of
// `label` (so a later change replaces the suffix instead of adding another, and drops any
// suffix written after it), then the label, the scale × 100 truncated to an integer, and "%)".
std::string TitleWithScale(std::string_view title, std::string_view label, double scale);

// The zoom levels Ctrl + mouse wheel steps through, as factors.
inline constexpr double kZoomSteps[] = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                        1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};
// The next zoom step above (`up`) or below the current zoom; the current zoom at either end.
double NextZoomStep(double current, bool up);

}  // namespace trawlbox
