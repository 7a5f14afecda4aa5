// What came back from running a script in the browser view.
#pragma once

#include <cstdint>
#include <string>

namespace trawlbox {

// What came back from running a script in the browser view: the browser's error code (0 when
// the script ran), the error's description (empty when none), and the JSON text of the result.
struct ScriptResult {
  std::uint32_t errorCode = 0;
  std::string errorDescription;
  std::string json;
};

// The start of the message that tells a script could not run (FormatFailureText adds the
// error code and description).
inline constexpr const char* kScriptFailedText = "执行脚本失败";

}  // namespace trawlbox
