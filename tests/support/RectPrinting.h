#pragma once

// How the tests print a rectangle in a failure message.

#include <ostream>

#include "base/Rect.h"

namespace trawlbox {

inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ") " << r.Width() << " x " << r.Height();
}

}  // namespace trawlbox
