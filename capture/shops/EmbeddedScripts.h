// The extraction scripts compiled into the program.
#pragma once

#include <string_view>

namespace trawlbox {

// One extraction script compiled into the program from capture/shops/scripts/<id>-<shop>-<kind>.js.
struct EmbeddedScript {
  int id;
  std::string_view fileName;
  std::string_view text;
};

// The script `id` with the name of the file it came from, or null when the program carries
// no such script.
const EmbeddedScript* FindEmbeddedScriptEntry(int id);

// The text of script `id`, or empty text when the program carries no such script.
// Thread-safe: the table is constant.
std::string_view FindEmbeddedScript(int id);

}  // namespace trawlbox
