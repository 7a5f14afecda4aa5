#include "app/logic/ScaleTitle.h"

#include <cmath>
#include <iterator>

namespace trawlbox {

std::string TitleWithScale(std::string_view title, std::string_view label, double scale) {
  const size_t cut = title.rfind(label);
  std::string result(title.substr(0, cut));
  // Zoom levels such as 1.1 are not exact in binary; a hair of tolerance keeps 110 % from
  // showing as 109 %.
  const double percent = scale * 100.0;
  const long long whole =
      static_cast<long long>(std::trunc(percent + (percent < 0 ? -1e-9 : 1e-9)));
  result += label;
  result += std::to_string(whole);
  result += "%)";
  return result;
}

double NextZoomStep(double current, bool up) {
  constexpr double kTolerance = 1e-3;
  if (up) {
    for (double step : kZoomSteps) {
      if (step > current + kTolerance) return step;
    }
  } else {
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it) {
      if (*it < current - kTolerance) return *it;
    }
  }
  return current;
}

}  // namespace trawlbox
