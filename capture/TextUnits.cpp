#include "capture/TextUnits.h"

namespace trawlbox {
namespace {

// Length in bytes of the UTF-8 sequence starting at `i` and its UTF-16 size; an invalid
// byte is a sequence of one byte and one unit.
struct Sequence {
  std::size_t bytes;
  std::size_t units;
};

Sequence SequenceAt(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  std::size_t length = 1;
  if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  }
  if (length == 1 || i + length > s.size()) return {1, 1};
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return {1, 1};
  }
  return {length, length == 4 ? 2u : 1u};
}

}  // namespace

std::size_t Utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const Sequence seq = SequenceAt(utf8, i);
    units += seq.units;
    i += seq.bytes;
  }
  return units;
}

std::string_view CutToUtf16Units(std::string_view utf8, std::size_t maxUnits) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const Sequence seq = SequenceAt(utf8, i);
    if (units + seq.units > maxUnits) break;
    units += seq.units;
    i += seq.bytes;
  }
  return utf8.substr(0, i);
}

}  // namespace trawlbox
