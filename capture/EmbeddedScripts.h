#pragma once

#include <string_view>

namespace trawlbox {

// One extraction script compiled into the program from capture/scripts/<id>.js.
struct EmbeddedScript {
  int id;
  std::string_view text;
};

// The text of script `id`, or empty text when the program carries no such script.
// Thread-safe: the table is constant.
std::string_view FindEmbeddedScript(int id);

}  // namespace trawlbox
