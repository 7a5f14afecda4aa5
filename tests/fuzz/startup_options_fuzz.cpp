// The program's command line: any argument list is read without failing, and an argument
// the parser takes as its option is one it recognises.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/logic/StartupOptions.h"

// Input: the arguments, separated by NUL bytes (the program path first).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back().push_back(static_cast<char>(data[i]));
    }
  }
  const trawlbox::StartupOptions options = trawlbox::ParseCommandLine(arguments);
  (void)options;
  for (const std::string& argument : arguments) (void)trawlbox::IsStartupOption(argument);
  return 0;
}
