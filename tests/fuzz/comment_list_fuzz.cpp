// The address of a comment list request as the page makes it: the script built from its
// "data" parameter holds that parameter as one string literal and nothing else.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "capture/pagedata/ResponseObserver.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view address(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> parameter =
      trawlbox::answer_capture::QueryParameter(address, "data");
  const std::optional<std::string> script =
      trawlbox::answer_capture::CommentListScript(address, "review_page");
  FUZZ_CHECK(script.has_value() == parameter.has_value());
  if (!script) return 0;
  constexpr std::string_view kPrefix = "window.review_page = JSON.parse(decodeURIComponent(";
  constexpr std::string_view kSuffix = "))\n";
  std::string_view text = *script;
  FUZZ_CHECK(text.starts_with(kPrefix) && text.ends_with(kSuffix));
  text.remove_prefix(kPrefix.size());
  text.remove_suffix(kSuffix.size());
  const nlohmann::json literal = nlohmann::json::parse(text, nullptr, false);
  FUZZ_CHECK(literal.is_string());
  return 0;
}
