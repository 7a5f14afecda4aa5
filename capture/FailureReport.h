// The text of a failure report: a message with its error code and description.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trawlbox {

// The text of a failure report: `text`, ": 0x", the code in lower-case hexadecimal padded
// with spaces to 8 characters, " (", the description of the code, ")".
// Example: FormatFailureText("执行脚本失败", 0x80004005, "Unspecified error")
//          == "执行脚本失败: 0x80004005 (Unspecified error)".
std::string FormatFailureText(std::string_view text, std::uint32_t code,
                              std::string_view description);

// "Failure at \"<file>\"(<line>)": the default text naming the place of a failed check.
std::string FailureAt(std::string_view file, int line);

}  // namespace trawlbox
