// Base64 encoding and decoding.
#include "base/Base64.h"

#include <cstdint>

namespace trawlbox {

namespace {

// Maps a character to its 6-bit value in alphabet order (A=0, a=26, 0=52, "+"=62, "/"=63), or -1
// for anything else, "=" included.
int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::optional<std::string> DecodeBase64Strict(std::string_view text) {
  std::string symbols;
  symbols.reserve(text.size());
  for (char c : text) {
    if (!IsAsciiSpace(c)) symbols.push_back(c);
  }
  // The length check runs after white space is dropped, so "QUJD\n" counts as four symbols and
  // passes.
  if (symbols.empty() || symbols.size() % 4 != 0) return std::nullopt;

  std::size_t padding = 0;
  while (padding < symbols.size() && symbols[symbols.size() - 1 - padding] == '=') ++padding;
  if (padding > 2) return std::nullopt;

  std::string bytes;
  bytes.reserve(symbols.size() / 4 * 3);
  std::uint32_t group = 0;
  std::size_t dataLength = symbols.size() - padding;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    int sextet = 0;
    // Padding positions add zero bits, so the last group still fills its 24 bits.
    if (i < dataLength) {
      sextet = SextetOf(symbols[i]);
      if (sextet < 0) return std::nullopt;  // includes a "=" before the end
    }
    group = (group << 6) | static_cast<std::uint32_t>(sextet);
    // Every fourth symbol completes 24 bits, which are emitted as three bytes, high byte first.
    if (i % 4 == 3) {
      bytes.push_back(static_cast<char>((group >> 16) & 0xFF));
      bytes.push_back(static_cast<char>((group >> 8) & 0xFF));
      bytes.push_back(static_cast<char>(group & 0xFF));
      group = 0;
    }
  }
  // Each "=" removes one byte: "QQ==" yields three bytes, which are cut to one ("A").
  bytes.resize(bytes.size() - padding);
  return bytes;
}

}  // namespace trawlbox
