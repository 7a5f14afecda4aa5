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

}  // namespace trawlbox
