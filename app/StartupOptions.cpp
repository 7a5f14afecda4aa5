/*
 * Turns the program's argument list into StartupOptions. Each argument that begins with one or two
 * dashes is compared, without regard to ASCII case, against a fixed list of option prefixes; the
 * first match in that list decides the field it sets. Because the arguments are applied in order,
 * a later argument replaces a field set by an earlier one. Arguments without a dash, or matching
 * none of the prefixes, are skipped.
 */
#include "app/StartupOptions.h"

#include <array>
#include <string_view>
#include <utility>

namespace trawlbox {

namespace {

// Only A to Z are lowered; every other byte, including those of UTF-8 text, has to match exactly.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `text` begins with `keyword`, compared without regard to ASCII letter case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view keyword) {
  if (text.size() < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    if (AsciiLower(text[i]) != AsciiLower(keyword[i])) return false;
  }
  return true;
}

// Strips at most two leading dashes: "--appid=x" and "-appid=x" both give "appid=x". An argument
// without a dash, or "-" or "--" alone, gives an empty view, which the caller skips.
std::string_view OptionText(std::string_view argument) {
  if (argument.empty() || argument[0] != '-') return {};
  argument.remove_prefix(1);
  if (!argument.empty() && argument[0] == '-') argument.remove_prefix(1);
  return argument;
}

// Everything after the first "=" is kept, later "=" signs included: "appid=a=b" gives "a=b".
std::string ValueAfterFirstEquals(std::string_view option) {
  const size_t equals = option.find('=');
  return std::string(equals == std::string_view::npos ? std::string_view{}
                                                      : option.substr(equals + 1));
}

void ApplyCreationMode(std::string_view value, CreationMode& mode) {
  static constexpr std::array<std::pair<std::string_view, CreationMode>, 4> kModes = {{
      {"windowed", CreationMode::Windowed},
      {"visualdcomp", CreationMode::VisualDComp},
      {"targetdcomp", CreationMode::TargetDComp},
      {"visualwincomp", CreationMode::VisualWinComp},
  }};
  // Matching is by prefix, so "creationmode=WINDOWEDx" selects Windowed; a value matching no word
  // leaves the mode at its current value.
  for (const auto& [word, candidate] : kModes) {
    if (StartsWithIgnoringCase(value, word)) {
      mode = candidate;
      return;
    }
  }
}

}  // namespace

StartupOptions ParseCommandLine(const std::vector<std::string>& arguments) {
  StartupOptions options;
  for (const std::string& argument : arguments) {
    const std::string_view option = OptionText(argument);
    // Every test is a prefix test, so "dpiunawareXYZ" still sets Unaware, and
    // "noinitialnavigation" followed by a later "initialUri=" ends with that later address.
    if (option.empty()) continue;
    // "dpipermonitorawarev2" is tried before its prefix "dpipermonitoraware".
    if (StartsWithIgnoringCase(option, "dpiunaware")) {
      options.dpiAwareness = DpiAwareness::Unaware;
    } else if (StartsWithIgnoringCase(option, "dpisystemaware")) {
      options.dpiAwareness = DpiAwareness::SystemAware;
    } else if (StartsWithIgnoringCase(option, "dpipermonitorawarev2")) {
      options.dpiAwareness = DpiAwareness::PerMonitorAwareV2;
    } else if (StartsWithIgnoringCase(option, "dpipermonitoraware")) {
      options.dpiAwareness = DpiAwareness::PerMonitorAware;
    } else if (StartsWithIgnoringCase(option, "noinitialnavigation")) {
      options.initialUri = "none";
    } else if (StartsWithIgnoringCase(option, "appid=")) {
      options.appId = ValueAfterFirstEquals(option);
    } else if (StartsWithIgnoringCase(option, "initialUri=")) {
      options.initialUri = ValueAfterFirstEquals(option);
    } else if (StartsWithIgnoringCase(option, "userdatafolder=")) {
      options.userDataFolder = ValueAfterFirstEquals(option);
    } else if (StartsWithIgnoringCase(option, "creationmode=")) {
      ApplyCreationMode(ValueAfterFirstEquals(option), options.creationMode);
    }
  }
  return options;
}

}  // namespace trawlbox
