// Base64 encoding and decoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trawlbox {

// Decodes standard Base64 (alphabet A-Z a-z 0-9 + /, "=" padding). ASCII white space between
// characters is ignored, as in data addresses wrapped over lines. Anything else is refused:
// characters outside the alphabet, a length that is not a multiple of four, padding anywhere
// but at the end or more than two "=", and text with no Base64 characters at all.
// Returns the bytes, or nothing when the text is not valid Base64. Pure.
std::optional<std::string> DecodeBase64Strict(std::string_view text);

}  // namespace trawlbox
