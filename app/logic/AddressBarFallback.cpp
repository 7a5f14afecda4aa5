#include "app/logic/AddressBarFallback.h"

namespace trawlbox {

namespace {
bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}
}  // namespace

std::string EscapeQueryText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size() * 3);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      escaped += ch;
    } else {
      escaped += '%';
      // A space (0x20) becomes "%20", and the UTF-8 byte 0xE4 becomes "%E4".
      escaped += kHex[c >> 4];
      escaped += kHex[c & 0x0F];
    }
  }
  return escaped;
}

std::string SearchAddress(std::string_view text) {
  const std::string escaped = EscapeQueryText(text);
  std::string query;
  query.reserve(escaped.size());
  constexpr std::string_view kSpace = "%20";
  for (size_t i = 0; i < escaped.size();) {
    // A run of spaces collapses: "a  b" escapes to "a%20%20b" and gives "a+b". Near the end of the
    // string the compare just fails, so the remaining characters are copied one by one.
    if (escaped.compare(i, kSpace.size(), kSpace) == 0) {
      query += '+';
      while (escaped.compare(i, kSpace.size(), kSpace) == 0) i += kSpace.size();
    } else {
      query += escaped[i++];
    }
  }
  return std::string(kSearchOrigin) + "/search?q=" + query;
}

std::string FallbackAddress(std::string_view text) {
  const bool hasSpace = text.find(' ') != std::string_view::npos;
  const bool hasDot = text.find('.') != std::string_view::npos;
  // "example.com/x" has a dot and no space and is taken as a host, while "a.b c" contains a space
  // and is searched.
  if (hasDot && !hasSpace) return "http://" + std::string(text);
  return SearchAddress(text);
}

}  // namespace trawlbox
