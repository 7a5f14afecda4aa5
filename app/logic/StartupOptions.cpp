/*
 * Parses command-line arguments into StartupOptions. Each argument is stripped of one or two
 * leading dashes, then matched against a fixed table of keyword prefixes, and the first match's
 * handler writes into the options. Later arguments overwrite earlier ones. IsStartupOption reuses
 * the same stripping and lookup, so the two functions accept exactly the same arguments.
 */
#include "app/logic/StartupOptions.h"

#include <array>
#include <string_view>
#include <utility>

#include "base/TextUnits.h"

namespace trawlbox {

namespace {

// True when `text` begins with `keyword`, compared without regard to ASCII letter case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view keyword) {
  // The length check comes first so that substr never cuts a keyword-length piece from a shorter
  // text.
  return text.size() >= keyword.size() &&
         AsciiLower(text.substr(0, keyword.size())) == AsciiLower(keyword);
}

std::string_view OptionText(std::string_view argument) {
  // Returns empty for an argument with no leading dash, and also for a bare "-" or "--", so those
  // are skipped as non-options.
  if (argument.empty() || argument[0] != '-') return {};
  argument.remove_prefix(1);
  // At most two dashes are removed: "---appid=x" leaves "-appid=x", which matches no keyword.
  if (!argument.empty() && argument[0] == '-') argument.remove_prefix(1);
  return argument;
}

// "appid=a=b" yields "a=b"; an option with no "=" yields an empty value.
std::string ValueAfterFirstEquals(std::string_view option) {
  const size_t equals = option.find('=');
  return std::string(equals == std::string_view::npos ? std::string_view{}
                                                      : option.substr(equals + 1));
}

// Matches by prefix, so "Windowed2" selects Windowed; an unknown word leaves the mode as it was.
void ApplyCreationMode(std::string_view value, CreationMode& mode) {
  static constexpr std::array<std::pair<std::string_view, CreationMode>, 4> kModes = {{
      {"windowed", CreationMode::Windowed},
      {"visualdcomp", CreationMode::VisualDComp},
      {"targetdcomp", CreationMode::TargetDComp},
      {"visualwincomp", CreationMode::VisualWinComp},
  }};
  for (const auto& [word, candidate] : kModes) {
    if (StartsWithIgnoringCase(value, word)) {
      mode = candidate;
      return;
    }
  }
}

// The keywords in the order they are tried; the first that begins the option text decides.
// The DPI keywords are taken so that they count as options, and set nothing.
struct Keyword {
  std::string_view word;
  void (*apply)(StartupOptions& options, std::string_view option);
};

// Entries with a null apply are recognised but set nothing. Matching is by prefix, so
// "dpipermonitoraware" would also match "dpipermonitorawarev2"; both do nothing, so that overlap
// changes no result.
constexpr Keyword kKeywords[] = {
    {"dpiunaware", nullptr},
    {"dpisystemaware", nullptr},
    {"dpipermonitorawarev2", nullptr},
    {"dpipermonitoraware", nullptr},
    {"noinitialnavigation", [](StartupOptions& o, std::string_view) { o.initialUri = "none"; }},
    {"appid=", [](StartupOptions& o, std::string_view v) { o.appId = ValueAfterFirstEquals(v); }},
    {"initialUri=",
     [](StartupOptions& o, std::string_view v) { o.initialUri = ValueAfterFirstEquals(v); }},
    {"userdatafolder=",
     [](StartupOptions& o, std::string_view v) { o.userDataFolder = ValueAfterFirstEquals(v); }},
    {"creationmode=",
     [](StartupOptions& o, std::string_view v) {
       ApplyCreationMode(ValueAfterFirstEquals(v), o.creationMode);
     }},
};

const Keyword* FindKeyword(std::string_view option) {
  for (const Keyword& keyword : kKeywords) {
    if (StartsWithIgnoringCase(option, keyword.word)) return &keyword;
  }
  return nullptr;
}

}  // namespace

StartupOptions ParseCommandLine(const std::vector<std::string>& arguments) {
  StartupOptions options;
  for (const std::string& argument : arguments) {
    const std::string_view option = OptionText(argument);
    if (option.empty()) continue;
    const Keyword* keyword = FindKeyword(option);
    // A matched DPI keyword has no apply, so only the unmatched and the DPI arguments leave the
    // options untouched.
    if (keyword != nullptr && keyword->apply != nullptr) keyword->apply(options, option);
  }
  return options;
}

// True for the DPI keywords as well, since they have an entry even though they set nothing.
bool IsStartupOption(std::string_view argument) {
  const std::string_view option = OptionText(argument);
  return !option.empty() && FindKeyword(option) != nullptr;
}

}  // namespace trawlbox
