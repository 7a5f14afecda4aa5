// Replacing the lone UTF-16 surrogate escapes that JSON from pages can carry.
#include "base/LoneSurrogates.h"

#include <optional>

namespace trawlbox {
namespace {

constexpr std::string_view kReplacementEscape = "\\ufffd";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the "\uXXXX" escape at `at`, or nothing when there is none there.
std::optional<unsigned> EscapeAt(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = HexValue(text[i]);
    if (digit < 0) return std::nullopt;
    unit = unit * 16 + static_cast<unsigned>(digit);
  }
  return unit;
}

bool IsHigh(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string ReplaceLoneSurrogateEscapes(std::string_view json) {
  std::string result;
  result.reserve(json.size());
  std::size_t at = 0;
  while (at < json.size()) {
    if (json[at] != '\\') {
      result.push_back(json[at++]);
      continue;
    }
    const std::optional<unsigned> unit = EscapeAt(json, at);
    if (!unit) {
      // Another escape ("\\", "\"", "\n" ...): both characters as they are, so an escaped
      // backslash is never read as the start of a "\u" escape.
      result.append(json.substr(at, 2));
      at += 2;
      continue;
    }
    if (IsHigh(*unit)) {
      const std::optional<unsigned> next = EscapeAt(json, at + 6);
      if (next && IsLow(*next)) {
        result.append(json.substr(at, 12));
        at += 12;
        continue;
      }
    }
    result.append(IsHigh(*unit) || IsLow(*unit) ? kReplacementEscape : json.substr(at, 6));
    at += 6;
  }
  return result;
}

}  // namespace trawlbox
