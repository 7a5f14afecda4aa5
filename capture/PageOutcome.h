#pragma once

#include <string>
#include <vector>

#include "capture/ShopSite.h"

namespace trawlbox {

// How one page of an unattended run ended.
struct PageOutcome {
  std::string address;
  bool captured = false;  // the capture ran to its end ("采集完毕")
  bool skipped = false;   // already in the archive; counts as done
  ShopSite shop = ShopSite::Unsupported;
  std::string productId;  // from the captured record; empty for comments and refusals
  std::string title;
  std::string folder;
  int filesWritten = 0;
  std::vector<std::string> failedItems;  // the message of each item that failed
  std::string refusal;                   // why the page was not captured; empty when it was
  double seconds = 0;                    // from opening the page to its end
};

}  // namespace trawlbox
