// The text of a failure report: a message with its error code and description.
#include "capture/FailureReport.h"

#include <cstdio>

namespace trawlbox {

std::string FormatFailureText(std::string_view text, std::uint32_t code,
                              std::string_view description) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%8x", static_cast<unsigned>(code));
  std::string out(text);
  out += ": 0x";
  out += hex;
  out += " (";
  // The description ends without trailing white space.
  std::string_view trimmed = description;
  while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\n' ||
                              trimmed.back() == '\r' || trimmed.back() == '\t')) {
    trimmed.remove_suffix(1);
  }
  out += trimmed;
  out += ")";
  return out;
}

std::string FailureAt(std::string_view file, int line) {
  std::string out = "Failure at \"";
  out += file;
  out += "\"(";
  out += std::to_string(line);
  out += ")";
  return out;
}

}  // namespace trawlbox
