// The number of progress steps a product capture takes.
#pragma once

#include <cstdint>

#include "capture/ProductRecord.h"
#include "settings/DownloadSettings.h"

namespace trawlbox {

// The number of progress steps of a product capture: the metadata and QR code steps, one per
// entry of every list the chosen categories save (a list counts only when the member is an
// array; the variant list only when it is not empty), one for the main video and one for the
// product parameter file. The download worker reports exactly this many times when it runs to
// the end. Pure.
std::int32_t ComputeTotalCount(const ProductRecord& record, const CaptureOptions& options);

}  // namespace trawlbox
