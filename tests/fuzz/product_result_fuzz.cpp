// The product script's result as the page hands it back: judged, parsed, copied and read the
// way the capture reads it, and made into the product's JSON record, which is valid JSON
// whatever the page gave.
#include <cstddef>
#include <cstdint>
#include <string>

#include "capture/ProductJson.h"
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
  trawlbox::ProductJsonSource source;
  source.pageAddress = "https://item.taobao.com/item.htm?id=1";
  source.site = trawlbox::ShopSite::Taobao;
  source.record = *parsed.record;
  source.outcome.kind = trawlbox::OutcomeKind::Completed;
  const std::string text = trawlbox::RecordText(trawlbox::ProductJson(source));
  FUZZ_CHECK(nlohmann::json::accept(text));
  return 0;
}
