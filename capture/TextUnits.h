#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trawlbox {

// Text is UTF-8 throughout the program, but lengths that decide behaviour (payload sizes,
// the INI value limit) are counted in UTF-16 code units so that an emoji counts as two.
// A byte that does not start a valid UTF-8 sequence counts as one unit.
std::size_t Utf16Length(std::string_view utf8);

// The longest prefix of `utf8` that holds at most `maxUnits` UTF-16 code units, never
// splitting a character.
std::string_view CutToUtf16Units(std::string_view utf8, std::size_t maxUnits);

}  // namespace trawlbox
