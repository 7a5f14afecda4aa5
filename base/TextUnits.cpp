// Text measured and cut in UTF-16 units, made printable, lower-cased.
#include "base/TextUnits.h"

namespace trawlbox {

namespace {
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Bytes of the well-formed sequence starting at `at`, or 0 when there is none.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  unsigned char secondMin = 0x80, secondMax = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) secondMin = 0xA0;  // no overlong forms
    if (lead == 0xED) secondMax = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) secondMin = 0x90;  // no overlong forms
    if (lead == 0xF4) secondMax = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  const auto second = static_cast<unsigned char>(text[at + 1]);
  if (second < secondMin || second > secondMax) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(static_cast<unsigned char>(text[at + i]))) return 0;
  }
  return length;
}

// Whether `character` (one well-formed sequence) is an explicit bidirectional control: the
// embeddings and overrides U+202A..U+202E and the isolates U+2066..U+2069, which would let page
// text reorder the rest of a printed line.
bool IsBidiControl(std::string_view character) {
  if (character.size() != 3 || static_cast<unsigned char>(character[0]) != 0xE2) return false;
  const auto second = static_cast<unsigned char>(character[1]);
  const auto third = static_cast<unsigned char>(character[2]);
  return (second == 0x80 && third >= 0xAA && third <= 0xAE) ||  // U+202A..U+202E
         (second == 0x81 && third >= 0xA6 && third <= 0xA9);    // U+2066..U+2069
}

// Walks the text character by character; `visit`(bytes, units) returns false to stop.
template <typename Visit>
std::size_t Walk(std::string_view utf8, Visit visit) {
  std::size_t at = 0;
  while (at < utf8.size()) {
    const std::size_t length = SequenceLength(utf8, at);
    const std::size_t bytes = length == 0 ? 1 : length;
    if (!visit(bytes, length == 4 ? std::size_t{2} : std::size_t{1})) break;
    at += bytes;
  }
  return at;
}
}  // namespace

std::size_t Utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  Walk(utf8, [&](std::size_t, std::size_t n) {
    units += n;
    return true;
  });
  return units;
}

std::string_view CutToUtf16Units(std::string_view utf8, std::size_t maxUnits) {
  std::size_t units = 0;
  const std::size_t end = Walk(utf8, [&](std::size_t, std::size_t n) {
    if (units + n > maxUnits) return false;
    units += n;
    return true;
  });
  return utf8.substr(0, end);
}

std::string PrintableText(std::string_view text) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  std::string printable;
  printable.reserve(text.size());
  std::size_t at = 0;
  Walk(text, [&](std::size_t bytes, std::size_t) {
    const std::string_view character = text.substr(at, bytes);
    at += bytes;
    const auto lead = static_cast<unsigned char>(character[0]);
    const bool control = lead < 0x20 || lead == 0x7F ||
                         (lead == 0xC2 && bytes == 2 &&
                          static_cast<unsigned char>(character[1]) <= 0x9F) ||  // U+0080..U+009F
                         IsBidiControl(character);
    const bool wellFormed = bytes > 1 || lead < 0x80;
    printable += control || !wellFormed ? kReplacement : character;
    return true;
  });
  return printable;
}

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace trawlbox
