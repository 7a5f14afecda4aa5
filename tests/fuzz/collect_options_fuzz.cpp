// The unattended collection's command line and its list file: any arguments and any file
// give either options, a help request or a reason, never a fault.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/logic/StartupOptions.h"
#include "capture/collect/CollectOptions.h"
#include "tests/fuzz/FuzzCheck.h"

// Input: the list file's text, then after the first NUL byte the arguments separated by NUL
// bytes (the program path first).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string fileText(input.substr(0, split));
  std::vector<std::string> arguments(1);
  if (split != std::string_view::npos) {
    for (char c : input.substr(split + 1)) {
      if (c == '\0') {
        arguments.emplace_back();
      } else {
        arguments.back().push_back(c);
      }
    }
  }
  const trawlbox::CollectCommandLine line = trawlbox::ParseCollectCommandLine(
      arguments,
      [&fileText](const std::string& name) -> std::optional<std::string> {
        if (name == "missing") return std::nullopt;
        return fileText;
      },
      [](const std::string& argument) { return trawlbox::IsStartupOption(argument); });
  if (line.collect) {
    FUZZ_CHECK(line.error.empty());
    for (const std::string& address : line.collect->addresses) FUZZ_CHECK(!address.empty());
  }
  return 0;
}
