// The number of progress steps a product capture takes.
#include "capture/TotalCount.h"

namespace trawlbox {

std::int32_t ComputeTotalCount(const ProductRecord& record, const CaptureOptions& options) {
  namespace f = product_field;
  std::size_t total = 2;  // metadata and QR code
  if (options.mainPictures && record.HasList(f::kMainPics)) total += record.ListSize(f::kMainPics);
  if (options.skuPictures && record.HasList(f::kSkuPicThumbnails)) {
    total += record.ListSize(f::kSkuPicThumbnails);  // 0 when empty: nothing to add
  }
  if (options.detailPictures) {
    total += record.ListSize(f::kDetailPics) + record.ListSize(f::kDetailVideos);
  }
  if (options.mainVideo) total += 1;
  if (options.specParameters) total += 1;
  return static_cast<std::int32_t>(total);
}

}  // namespace trawlbox
