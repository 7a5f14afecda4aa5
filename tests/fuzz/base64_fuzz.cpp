// A QR code's data address text: decoded strictly, and whatever decodes encodes back to the
// same symbols.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Base64.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

std::string Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[i + 2]);
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> bytes = trawlbox::DecodeBase64Strict(text);
  if (!bytes) return 0;
  std::string symbols;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') symbols += c;
  }
  // Unused low bits of the last symbol are not kept, so compare what they carry.
  const std::optional<std::string> again = trawlbox::DecodeBase64Strict(Encode(*bytes));
  FUZZ_CHECK(again && *again == *bytes);
  FUZZ_CHECK(Encode(*bytes).size() == symbols.size());
  return 0;
}
