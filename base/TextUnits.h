// Text measured and cut in UTF-16 units, made printable, lower-cased.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trawlbox {

// The length of UTF-8 text in UTF-16 code units: where the program counts the characters of
// a text (the payload length rules of the response capture, the INI value limit), it counts
// these, so a character outside the Basic Multilingual Plane (an emoji) counts 2. A byte that
// does not begin a well-formed UTF-8 sequence counts 1, as the replacement character it
// decodes to. Pure.
std::size_t Utf16Length(std::string_view utf8);

// The longest prefix of `utf8` that holds at most `maxUnits` UTF-16 code units, never
// splitting a character. Pure.
std::string_view CutToUtf16Units(std::string_view utf8, std::size_t maxUnits);

// `text` as it may reach a terminal or a line of output: every control character (C0 with
// line feed and escape, DEL, and C1), every explicit bidirectional control (the embeddings and
// overrides U+202A..U+202E, the isolates U+2066..U+2069) and every byte that is not part of
// well-formed UTF-8 becomes U+FFFD, so page text can neither move the cursor, recolour the
// terminal, reorder the line it is printed on nor start a line of its own. Pure.
std::string PrintableText(std::string_view text);

// `text` with the ASCII letters A to Z in lower case and every other byte as it is: how
// schemes, host names and header names compare. Pure.
std::string AsciiLower(std::string_view text);

}  // namespace trawlbox
