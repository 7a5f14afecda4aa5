// A data interface's answer as a page's server sends it: unwrapped, checked and turned into
// the script that sets the page variable. Whatever the answer, the script sets the variable to
// one JSON value and nothing else.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "capture/pagedata/ResponseObserver.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

void CheckAssignment(const std::optional<std::string>& script, std::string_view prefix,
                     std::string_view suffix) {
  if (!script) return;
  std::string_view text = *script;
  FUZZ_CHECK(text.starts_with(prefix) && text.ends_with(suffix));
  text.remove_prefix(prefix.size());
  text.remove_suffix(suffix.size());
  FUZZ_CHECK(nlohmann::json::accept(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  namespace capture = trawlbox::answer_capture;
  CheckAssignment(capture::ItemDataScript(body, "taobao_config"), "var taobao_config=", "");
  CheckAssignment(capture::PlainAnswerScript(body, "jingdong_config"),
                  "jingdong_config=", ";void 0");
  return 0;
}
