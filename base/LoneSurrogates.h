// Replacing the lone UTF-16 surrogate escapes that JSON from pages can carry.
#pragma once

#include <string>
#include <string_view>

namespace trawlbox {

// JSON text with every lone surrogate escape replaced by "\ufffd" (the replacement
// character). A page that cuts a text to a number of UTF-16 code units can leave half of an
// emoji in it; the browser serialises such a half as an escape ("\ud83d") that no strict
// parser accepts, so the whole value would be lost. A high surrogate escape directly followed
// by a low one is a character and stays as it is, and so does everything else, an escaped
// backslash followed by "u" included. Pure.
std::string ReplaceLoneSurrogateEscapes(std::string_view json);

}  // namespace trawlbox
