// A price as a page shows it: whatever the text, the reading keeps the text, gives no negative
// number, a range's low end is not above its high end, and a currency is a three-letter code.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "capture/ShownPrice.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto site : {trawlbox::ShopSite::Taobao, trawlbox::ShopSite::Amazon}) {
    const trawlbox::ShownPrice price = trawlbox::ParseShownPrice(text, site);
    FUZZ_CHECK(price.text == text);
    if (price.amount) FUZZ_CHECK(*price.amount >= 0);
    if (price.maximum) FUZZ_CHECK(price.amount && *price.amount <= *price.maximum);
    FUZZ_CHECK(price.currency.empty() || price.currency.size() == 3);
  }
  return 0;
}
