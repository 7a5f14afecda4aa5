// Refuses outside JSON that is not one value or nests too deep to copy safely.
#pragma once

#include <cstddef>
#include <string_view>

namespace trawlbox {

// Arrays and objects of outside JSON nested deeper than this are refused: copying, comparing
// and serialising a JSON value recurse once per level.
inline constexpr std::size_t kMaxJsonNesting = 512;

// True when the text is exactly one JSON value (white space around it allowed) whose arrays
// and objects nest at most `kMaxJsonNesting` levels. The check itself never recurses.
bool IsBoundedJson(std::string_view text);

}  // namespace trawlbox
