// The product script's result as the page hands it back: judged, parsed, copied and read the
// way the capture reads it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "capture/ProductRecord.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trawlbox::ScriptResult result;
  result.json.assign(reinterpret_cast<const char*>(data), size);
  const trawlbox::ParsedProduct parsed = trawlbox::ParseProductResult(result);
  FUZZ_CHECK(parsed.record.has_value() != !parsed.refusal.text.empty());
  if (!parsed.record) return 0;
  const trawlbox::ProductRecord copy = *parsed.record;  // as the capture's job holds it
  FUZZ_CHECK(copy.Json() == parsed.record->Json());
  namespace f = trawlbox::product_field;
  for (std::string_view member : {f::kItemId, f::kTitle, f::kShopName, f::kQrcodeImg}) {
    if (parsed.record->HasText(member)) (void)parsed.record->Text(member).size();
  }
  for (std::string_view member : {f::kMainPics, f::kSkuPicThumbnails, f::kSkuNames, f::kDetailPics,
                                  f::kDetailVideos, f::kDetailTexts}) {
    FUZZ_CHECK(parsed.record->List(member).size() == parsed.record->ListSize(member));
  }
  return 0;
}
