// The unattended run's command-line options, parsed from one table.
#include "capture/collect/CollectOptions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>

#include "capture/CaptureFolder.h"
#include "capture/CaptureOutcome.h"
#include "capture/collect/CollectOptionTable.h"

namespace trawlbox {
namespace {

// The words --categories accepts; a word's place in this list is the flag it sets, so "detail"
// sets element 2 of the parsed array.
constexpr std::string_view kCategoryWords[] = {"main", "sku", "detail", "video", "spec"};

// Reads a comma-separated list of these words into one flag per word. An unknown word, an empty
// word (",main" or "main,,sku") or a trailing comma gives nullopt, and a word given twice just
// sets its flag again. Empty text never enters the loop and returns all five flags off, not
// nullopt. Example: "sku,video" reads "sku" (flag 1), drops "sku," and then reads "video" (flag 3)
// with no comma left, so the loop breaks with flags 1 and 3 on.
std::optional<std::array<bool, 5>> ParseCategories(std::string_view text) {
  std::array<bool, 5> chosen{};
  while (!text.empty()) {
    // With no comma left this is npos, and substr(0, npos) takes the whole rest as the last word.
    const std::size_t comma = text.find(',');
    const std::string_view word = text.substr(0, comma);
    bool known = false;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      if (word == kCategoryWords[i]) {
        chosen[i] = true;
        known = true;
      }
    }
    if (!known) return std::nullopt;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
    // The comma just removed was the last character, so the list ended in a comma.
    if (text.empty()) return std::nullopt;
  }
  return chosen;
}

// Appends one address per line of a list file's text, in file order. Each line loses trailing
// carriage returns, spaces and tabs (so CRLF files work) and leading spaces and tabs; blank lines
// and lines starting with '#' after that trim add nothing. Example: "  a \r\n  # note\n\nb" adds
// "a" and "b". Text ending in '\n' stops because nothing is left after the last remove_prefix.
void AddAddressLines(std::string_view text, std::vector<std::string>& addresses) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.empty() && line.front() != '#') addresses.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// The whole text must be the number: from_chars takes an optional leading '-' but no '+' or
// blanks, so "", "+5", " 5", "5s" and "1.5" give nullopt, and so does a value outside int's range
// such as "99999999999".
std::optional<int> WholeNumber(std::string_view value) {
  int number = 0;
  const auto parsed = std::from_chars(value.data(), value.data() + value.size(), number);
  if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size()) return std::nullopt;
  return number;
}

// Any text is accepted, an empty one too: setting the optional marks the option as given, so
// "--subfolder-rule=" differs from leaving the option out.
std::string ReadText(std::string_view value, std::optional<std::string>& read) {
  read = std::string(value);
  return std::string();
}

// --collect's value: the kind of the run. A value that is no kind is reported after every
// other unusable option.
std::string ApplyCollect(std::string_view value, ParseState& state) {
  // Set even for an unusable kind, so the command line is still handled as an unattended run that
  // reports the kind error instead of opening the window.
  state.collect = true;
  // Clearing here lets the last --collect decide: "--collect=x --collect=product" leaves no kind
  // error.
  state.kindError.clear();
  if (value == "product") {
    state.options.kind = CollectKind::Product;
  } else if (value == "comments") {
    state.options.kind = CollectKind::Comments;
  } else {
    state.kindError = "--collect takes product or comments";
  }
  // Never a reason: an unusable kind waits in kindError, which the parser reports only after the
  // first unusable option of any other row.
  return std::string();
}

// --from: its lists' addresses follow the arguments' once every option is read.
std::string ApplyFrom(std::string_view value, ParseState& state) {
  // Only the file name is kept; the parser reads every list after the argument loop, so list
  // addresses always follow the address arguments, whatever the order on the command line.
  state.files.emplace_back(value);
  return std::string();
}

// Rows are listed in --help's order within their group. Window rows carry no target, so FindOption
// never matches them and the unattended parser leaves their arguments to isWindowOption; they are
// here for the usage text and the Markdown only. A row with unset.value shows that value as code,
// others describe their default through unset.source.
constexpr OptionSpec kOptions[] = {
    {.name = "initialUri",
     .value = "ADDRESS",
     .group = OptionGroup::Window,
     .unset = {.source = "start page"},
     .help = "open ADDRESS first (\"none\": open nothing; default: start page)"},
    {.name = "noinitialnavigation", .group = OptionGroup::Window, .help = "open nothing at first"},
    {.name = "userdatafolder",
     .value = "DIR",
     .group = OptionGroup::Window,
     .help = "keep the browser's data and cache in DIR"},
    {.name = "appid",
     .value = "ID",
     .group = OptionGroup::Window,
     .help = "the desktop's application id"},
    {.name = "creationmode",
     .value = "MODE",
     .group = OptionGroup::Window,
     .unset = {.source = "windowed"},
     .help = "windowed (default), visualdcomp, targetdcomp, visualwincomp"},
    {.name = "dpiunaware",
     .group = OptionGroup::Window,
     .help = "also --dpisystemaware, --dpipermonitoraware,\n"
             "--dpipermonitorawarev2: accepted for compatibility; the\n"
             "desktop scales the window"},
    {.name = "help",
     .shortName = "h",
     .group = OptionGroup::Both,
     .target = {[](std::string_view, ParseState& state) {
       // Only recorded: the parser returns as soon as help or version is set, before any option
       // error, so "--help" wins over every unusable argument.
       state.help = true;
       return std::string();
     }},
     .help = "print this text and end"},
    {.name = "version",
     .group = OptionGroup::Both,
     .target = {[](std::string_view, ParseState& state) {
       state.version = true;
       return std::string();
     }},
     .help = "print the program's version and end"},
    {.name = "collect",
     .value = "product|comments",
     .group = OptionGroup::Collect,
     .unset = {.source = "the window opens"},
     .target = {&ApplyCollect, &FieldOf<&CollectOptions::kind>},
     .help = "save each page's product into its folder (like\n"
             "\"采集商品信息\"), or each page's shown comments (like\n"
             "\"采集评论\")"},
    {.name = "from",
     .value = "FILE",
     .group = OptionGroup::Collect,
     .unset = {.source = "the arguments only"},
     .target = {&ApplyFrom, &FieldOf<&CollectOptions::addresses>},
     .help = "more pages, one address per line (\"-\": read them from\n"
             "standard input); blank lines and lines starting with \"#\"\n"
             "are skipped. The pages given as arguments come first"},
    {.name = "save-location",
     .value = "DIR",
     .group = OptionGroup::Collect,
     .unset = {.source = "config.ini"},
     .target = Sets<&CollectOptions::saveLocation, &ReadText>(),
     .help = "save here instead of config.ini's save location; DIR is\n"
             "made with its parents and must be writable"},
    {.name = "subfolder-rule",
     .value = "RULE",
     .group = OptionGroup::Collect,
     .unset = {.source = "config.ini, else {id}"},
     .target = Sets<&CollectOptions::subfolderRule, &ReadText>(),
     .help = "one subfolder per product named by RULE ({id}, {title},\n"
             "{shopName}); an empty RULE saves into DIR itself\n"
             "(default: config.ini's rule, else {id}). A list of several\n"
             "products needs a RULE with {id} or {title}"},
    {.name = "categories",
     .value = "LIST",
     .group = OptionGroup::Collect,
     .unset = {.source = "config.ini, else all"},
     .target = Sets<&CollectOptions::categories,
                    [](std::string_view value, std::optional<std::array<bool, 5>>& read) {
                      // On failure read becomes nullopt, but SetField stores read only when the
                      // reason is empty, so an unusable list leaves an earlier --categories in
                      // place.
                      read = ParseCategories(value);
                      return read ? std::string()
                                  : "--categories takes a comma-separated list of main, sku, "
                                    "detail, video, spec";
                    }>(),
     .help = "what to save, of main,sku,detail,video,spec (default:\n"
             "config.ini's check boxes; a box it does not have is on)"},
    {.name = "originals",
     .group = OptionGroup::Collect,
     .unset = {.source = "config.ini"},
     .target = SetsTo<&CollectOptions::originals, true>(),
     .help = "save every picture at full size: its image host's\n"
             "original first, the page's picture when the original\n"
             "cannot be fetched (like \"下载原图\"; default: config.ini)"},
    {.name = "write-json",
     .group = OptionGroup::Collect,
     .unset = {.source = "config.ini"},
     .target = SetsTo<&CollectOptions::writeJson, true>(),
     .help = "write each product's record as JSON, 商品信息.json in its\n"
             "folder (a comment page's beside its text file; like\n"
             "\"保存JSON\"; default: config.ini); the keys are described\n"
             "by schema/product-record.schema.json"},
    {.name = "view-everything",
     .group = OptionGroup::Collect,
     .unset = {.source = "what a capture reads"},
     .target = SetsTo<&CollectOptions::viewEverything, true>(),
     .help = "let the run's windows load every resource of their pages,\n"
             "as the window does (default: only what a capture reads:\n"
             "the document, its scripts, data answers and playlists)"},
    {.name = "timeout",
     .value = "SECONDS",
     .group = OptionGroup::Collect,
     .unset = {.value = "60"},
     .target = Sets<&CollectOptions::timeoutSeconds,
                    [](std::string_view value, int& read) {
                      // "0", "-3" and "1.5" are all refused; the accepted number reaches the
                      // options through SetField.
                      const auto seconds = WholeNumber(value);
                      if (!seconds || *seconds <= 0) {
                        return std::string(
                            "--timeout takes a whole number of seconds greater than 0");
                      }
                      read = *seconds;
                      return std::string();
                    }>(),
     .help = "how long to wait for each page to be ready (default 60)"},
    {.name = "jobs",
     .shortName = "j",
     .value = "N",
     .group = OptionGroup::Collect,
     .unset = {.value = "1"},
     .target = Sets<&CollectOptions::jobs,
                    [](std::string_view value, int& read) {
                      const auto jobs = WholeNumber(value);
                      // Example: "--jobs=0" and "--jobs=17" get the range message, "--jobs=4"
                      // stores 4.
                      if (!jobs || *jobs < 1 || (*jobs > kMaxJobs)) {
                        return "--jobs takes a whole number from 1 to " + std::to_string(kMaxJobs);
                      }
                      read = *jobs;
                      return std::string();
                    }>(),
     .help = "capture up to N pages at the same time (1 to 16, default\n"
             "1), each in a window of its own with the same browser\n"
             "profile; a page whose folder an earlier page of the run\n"
             "wrote is refused (a RULE with {id} tells products apart)"},
    {.name = "archive",
     .value = "FILE",
     .group = OptionGroup::Collect,
     .unset = {.source = "none"},
     .target = Sets<&CollectOptions::archivePath,
                    [](std::string_view value, std::string& read) {
                      // "--archive=" hands over an empty value, since the parser only checks that
                      // a value is present, so emptiness is refused here.
                      if (value.empty()) return std::string("--archive takes a file name");
                      read = std::string(value);
                      return std::string();
                    }>(),
     .help = "skip the pages FILE names, and add a line for every page\n"
             "captured without a failed item (\"<shop> <product id>\n"
             "<address>\", or the address for comments); a run stopped\n"
             "at any moment and started again with the same list and\n"
             "FILE captures only what is missing"},
    {.name = "report",
     .value = "FILE",
     .group = OptionGroup::Collect,
     .unset = {.source = "none"},
     .target = Sets<&CollectOptions::reportPath,
                    [](std::string_view value, std::string& read) {
                      // An empty value comes through as for --archive and is refused the same way.
                      if (value.empty()) return std::string("--report takes a file name");
                      read = std::string(value);
                      return std::string();
                    }>(),
     .help = "add one JSON object per page to FILE as each page ends\n"
             "(JSON Lines): address, shop, productId, title, folder,\n"
             "filesWritten, failedItems, refusal, code, startedAt,\n"
             "endedAt (RFC 3339), seconds, skipped, captured"},
    {.name = "shard",
     .value = "K/N",
     .group = OptionGroup::Collect,
     .unset = {.source = "the whole list"},
     .target = Sets<&CollectOptions::shard,
                    [](std::string_view value, std::optional<Shard>& read) {
                      // ParseShard gives nullopt for any value it cannot use; the message restates
                      // the rules for K and N for the user.
                      read = ParseShard(value);
                      if (read) return std::string();
                      return "--shard takes K/N, whole numbers with 0 <= K < N (N at most " +
                             std::to_string(kMaxShardCount) + ")";
                    }>(),
     .help = "capture only part K of N of the list (0 <= K < N): the\n"
             "pages whose address, normalised (scheme and host in lower\n"
             "case, default port and \"#...\" left out), has an FNV-1a\n"
             "64-bit hash that leaves K when divided by N. The part does\n"
             "not depend on the list's order, so N runs given the same\n"
             "list and K = 0 to N-1, each with its own --archive and\n"
             "--report, capture it once between them and their reports\n"
             "concatenate into one"},
    {.name = "delay",
     .value = "SECONDS|MIN-MAX",
     .group = OptionGroup::Collect,
     .unset = {.value = "0"},
     .target = Sets<&CollectOptions::delay,
                    [](std::string_view value, PageDelayRange& read) {
                      // A usable delay is copied whole; on failure read keeps its earlier value
                      // and the message names the bounds.
                      const auto delay = ParsePageDelay(value);
                      if (delay) {
                        read = *delay;
                        return std::string();
                      }
                      return "--delay takes SECONDS or MIN-MAX, decimal numbers from 0 to " +
                             std::to_string(static_cast<int>(kMaxPageDelaySeconds)) +
                             " with MIN <= MAX";
                    }>(),
     .help = "wait SECONDS, or a random time from MIN to MAX seconds\n"
             "(decimals allowed), before each page a window opens, as\n"
             "shops that see too many pages too fast ask for (default\n"
             "0; -v says each wait). Pictures and videos answered with\n"
             "HTTP 429 or 503 and a Retry-After are always tried again\n"
             "once after the wait it asks for (at most 120 s)"},
    {.name = "wait-for-person",
     .value = "SECONDS",
     .group = OptionGroup::Collect,
     .unset = {.value = "600"},
     .target = Sets<&CollectOptions::waitForPersonSeconds,
                    [](std::string_view value, int& read) {
                      // 0 is accepted here, unlike --timeout, and the row's help gives it the
                      // meaning of failing a page at once.
                      const auto seconds = WholeNumber(value);
                      if (!seconds || *seconds < 0 || (*seconds > kMaxWaitForPersonSeconds)) {
                        return "--wait-for-person takes a whole number of seconds from 0 to " +
                               std::to_string(kMaxWaitForPersonSeconds);
                      }
                      read = *seconds;
                      return std::string();
                    }>(),
     .help = "when a page lands on a shop's login or verification page\n"
             "(the shops' rows list them), no window opens a new page,\n"
             "the page's window is raised and a line asks to log in or\n"
             "pass the check there; once the window leaves that page,\n"
             "its page is opened again (the login stays in the shared\n"
             "browser profile) and the run goes on. SECONDS bounds the\n"
             "wait of each page (default 600); after it, or at once\n"
             "with 0 (for runs nobody watches), the page fails with the\n"
             "reason and the run goes on"},
    {.name = "quiet",
     .shortName = "q",
     .group = OptionGroup::Collect,
     .unset = {.source = "a line per page"},
     .target = SetsTo<&CollectOptions::verbosity, Verbosity::Quiet>(),
     .help = "print errors and the summary only"},
    {.name = "verbose",
     .shortName = "v",
     .group = OptionGroup::Collect,
     .unset = {.source = "a line per page"},
     .target = SetsTo<&CollectOptions::verbosity, Verbosity::Verbose>(),
     .help = "print every step, item and pause, every message the window\n"
             "would have shown (\"<address>: [提示] 商品信息采集完毕\") and\n"
             "the browser engine's own warnings"},
};

// The fields of CollectOptions that no option sets, each with its reason.
constexpr FieldWithoutOption kFieldsWithoutOption[] = {
    {&FieldOf<&CollectOptions::listSize>,
     "the size of the whole list before --shard kept its part: counted by the parser"},
};

// The option an argument names ("--name", "-name" or the short "-n"), or none.
const OptionSpec* FindOption(std::string_view name, bool oneDash) {
  // Only rows with an apply function can match, so window options always come back as null and
  // reach the caller's isWindowOption check.
  for (const OptionSpec& spec : kOptions) {
    if (spec.target.apply == nullptr) continue;
    // Names match exactly. A long name matches with one or two dashes ("-jobs" and "--jobs"); a
    // short name only with one dash, so "--j" finds nothing.
    if (name == spec.name || (oneDash && !spec.shortName.empty() && name == spec.shortName)) {
      return &spec;
    }
  }
  // "-?" asks for the usage too.
  if (oneDash && name == "?") return FindOption("help", false);
  // Null tells the parser the argument is no unattended option.
  return nullptr;
}

}  // namespace

// Parses the arguments in one pass, collecting addresses and applying each option's row, then
// decides in a fixed order: help or version; no --collect (nothing refused, unattended options
// listed as ignored); the first unusable option; an unusable kind; the first unknown option; an
// unreadable list file; no address at all. Only after these does it read the --from lists and keep
// the --shard part. readFile gives nullopt for a file it cannot read; isWindowOption says which
// unmatched arguments the window's parser takes.
CollectCommandLine ParseCollectCommandLine(
    const std::vector<std::string>& arguments,
    const std::function<std::optional<std::string>(const std::string&)>& readFile,
    const std::function<bool(const std::string&)>& isWindowOption) {
  CollectCommandLine result;
  ParseState state;
  std::vector<std::string> unknown;
  std::vector<std::string> collectArguments;  // the unattended options, as given
  std::string error;                          // the first unusable option's reason

  // Index 0 is the program's own name.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" is no option: as an argument on its own it is kept as an address; only after
    // --from does it name standard input.
    if (!argument.starts_with("-") || argument == "-") {
      // A blank argument (say, an unset shell variable) is no address, as a blank line of a
      // list file is none.
      if (argument.find_first_not_of(" \t\r\n") != std::string::npos) {
        state.options.addresses.push_back(argument);
      }
      continue;
    }
    const bool oneDash = !argument.starts_with("--");
    const std::string_view option = std::string_view(argument).substr(oneDash ? 1 : 2);
    // "--jobs=4" splits at '='; without '=' find gives npos and substr(0, npos) keeps the whole
    // name.
    const std::size_t eq = option.find('=');
    const OptionSpec* spec = FindOption(option.substr(0, eq), oneDash);
    if (spec == nullptr) {
      // Window options pass silently; other unmatched arguments are held, and become an error only
      // once --collect turns out to be given.
      if (!isWindowOption(argument)) unknown.push_back(argument);
      continue;
    }
    // The argument as written, plus any value taken from the next argument, for the list of
    // ignored options.
    std::string given = argument;
    std::optional<std::string> value;
    if (eq != std::string_view::npos) {
      value = std::string(option.substr(eq + 1));
    } else if (!spec->value.empty() && i + 1 < arguments.size() &&
               (!arguments[i + 1].starts_with("-") || arguments[i + 1] == "-")) {
      // Example: "--jobs 4" takes "4" and skips it, but "--jobs -1" does not, so --jobs gets
      // "needs a value" and "-1" is looked up next as an option named "1". A row without a value
      // never takes the next argument, so "--originals a" leaves "a" as an address.
      value = arguments[++i];
      given += " " + *value;
    }
    // Recorded before the value is checked, so without --collect an unusable unattended option is
    // still reported as ignored.
    if (spec->group == OptionGroup::Collect) collectArguments.push_back(given);
    std::string reason;
    // Example: "--originals=yes" gives a value to an option that takes none.
    if (spec->value.empty() && value) {
      reason = "--" + std::string(spec->name) + " takes no value";
    } else if (!spec->value.empty() && !value) {
      reason = "--" + std::string(spec->name) + " needs a value: --" + std::string(spec->name) +
               "=" + std::string(spec->value);
    } else {
      // value_or("") is reached without a value only for rows that take none.
      reason = spec->target.apply(value.value_or(""), state);
    }
    // A successful apply returns an empty reason, so this keeps the first failing option's reason
    // while the loop goes on to find --help, --collect and the addresses.
    if (error.empty()) error = reason;
  }

  result.help = state.help;
  result.version = state.version;
  // Help and version end parsing even when other arguments are unusable or --collect is absent.
  if (result.help || result.version) return result;
  if (!state.collect) {
    // The normal window: no option is ever refused. Its own parser ignores what it does not
    // know, and so are the unattended options without --collect; the user hears so.
    result.ignored = std::move(collectArguments);
    // No error, unknown option or unreadable file is reported without --collect.
    return result;
  }
  if (!error.empty()) {
    result.error = error;
    return result;
  }
  CollectOptions& options = state.options;
  // Checked after the first option error, as ApplyCollect's deferral intends.
  if (!state.kindError.empty()) {
    result.error = state.kindError;
    return result;
  }
  if (!unknown.empty()) {
    // Only the first unknown option is named.
    result.error = "unknown option " + unknown.front();
    return result;
  }
  // Lists are read in the order their --from options were given.
  for (const std::string& file : state.files) {
    const auto text = readFile(file);
    if (!text) {
      result.error = file == "-" ? "cannot read the address list from standard input"
                                 : "cannot read the address list " + file;
      return result;
    }
    AddAddressLines(*text, options.addresses);
  }
  // Checked after the lists, so a run whose pages all come from --from passes; a list of only
  // blank and '#' lines leaves none.
  if (options.addresses.empty()) {
    result.error = "no page address given";
    return result;
  }
  // The whole list's size before --shard, which RunCaptureOptions uses to refuse a product list
  // without a rule telling products apart, even for a shard whose part has one page.
  options.listSize = options.addresses.size();
  // A part of the list may well be empty: its run captures nothing and succeeds.
  if (options.shard) options.addresses = KeepShard(options.addresses, *options.shard);
  result.collect = std::move(options);
  return result;
}

namespace {

// "-n, --name=VALUE" ("--name=A, --name=B" for alternative values).
std::string Headline(const OptionSpec& spec) {
  // Example: "-j, --jobs=N"; "product|comments" gives "--collect=product, --collect=comments"; an
  // option without a value gives just "--help" (with "-h, " before it).
  std::string headline;
  if (!spec.shortName.empty()) headline += "-" + std::string(spec.shortName) + ", ";
  std::string_view values = spec.value;
  bool first = true;
  // The loop body runs once even for an empty value, so an option without one still gets its name.
  do {
    const std::size_t bar = values.find('|');
    if (!first) headline += ", ";
    headline += "--" + std::string(spec.name);
    if (!values.empty()) headline += "=" + std::string(values.substr(0, bar));
    first = false;
    values = bar == std::string_view::npos ? std::string_view() : values.substr(bar + 1);
  } while (!values.empty());
  return headline;
}

// "  --name=VALUE  help", the help's lines from column 27.
void AddUsageLines(std::string& text, const OptionSpec& spec) {
  // The help starts at column 27. Example: "  -j, --jobs=N" is 14 characters, padded with 13
  // spaces; a headline of 27 or more characters leaves no room for a separating space, so the help
  // starts on the next line, indented.
  const std::string headline = "  " + Headline(spec);
  constexpr std::size_t kHelpColumn = 27;
  std::string_view help = spec.help;
  const std::string indent(kHelpColumn, ' ');
  if (headline.size() + 1 > kHelpColumn) {
    text += headline + "\n" + indent;
  } else {
    text += headline + std::string(kHelpColumn - headline.size(), ' ');
  }
  while (true) {
    const std::size_t end = help.find('\n');
    // The last help line, which has no '\n' of its own, is ended here too.
    text += std::string(help.substr(0, end)) + "\n";
    if (end == std::string_view::npos) break;
    text += indent;
    help.remove_prefix(end + 1);
  }
}

}  // namespace

// The span views the file-level table, so it stays valid for the whole program.
std::span<const OptionSpec> ProgramOptions() { return kOptions; }

std::span<const FieldWithoutOption> FieldsWithoutOption() { return kFieldsWithoutOption; }

// Builds three Markdown tables from the same rows, in the group order Collect, Both, Window, which
// differs from the usage text's order.
std::string OptionsMarkdown() {
  // A table cell: the help's lines joined, "|" kept from ending the cell and, outside code,
  // "<" from opening a tag.
  const auto cell = [](std::string_view text, bool code = false) {
    std::string joined;
    for (const char c : text) {
      if (c == '\n') {
        joined += ' ';
      } else if (c == '|') {
        // An unescaped '|' would end the table cell early.
        joined += "\\|";
      } else if (c == '<' && !code) {
        // Inside backticks '<' is shown as written, so it is escaped only in plain text.
        joined += "&lt;";
      } else {
        joined += c;
      }
    }
    return joined;
  };
  constexpr std::pair<OptionGroup, std::string_view> kGroups[] = {
      {OptionGroup::Collect, "Unattended collection"},
      {OptionGroup::Both, "Both modes"},
      {OptionGroup::Window,
       "The window (a single or double dash; names match by prefix, in any "
       "letter case)"},
  };
  std::string text;
  for (const auto& [group, title] : kGroups) {
    text += "\n" + std::string(title) + ":\n\n| option | default | what it does |\n|---|---|---|\n";
    for (const OptionSpec& spec : kOptions) {
      if (spec.group != group) continue;
      // A default given as a value is shown as code; one given as a source is shown as plain
      // words.
      const std::string unset = !spec.unset.value.empty() ? "`" + cell(spec.unset.value, true) + "`"
                                                          : cell(spec.unset.source);
      text +=
          "| `" + cell(Headline(spec), true) + "` | " + unset + " | " + cell(spec.help) + " |\n";
    }
  }
  return text + "\n";
}

// Fixed paragraphs interleaved with the table's rows: window options first, then unattended ones
// after the ADDRESS line, then the options of both modes.
std::string ProgramUsage() {
  std::string text = R"(Usage: trawlbox [OPTION...]
       trawlbox --collect=product|comments [ADDRESS...] [--from=FILE] [OPTION...]

Opens the Trawlbox window. With --collect, captures the given pages one after the other
without asking anything (in windows of its own, so it needs a display; xvfb-run gives one),
prints one line per page as it ends and a summary to standard error, and ends with the
status below. On a terminal one status line (pages done, pages per minute, time left) is
rewritten in place.

Window options (a single or double dash; names match by prefix, in any letter case;
anything else is ignored):
)";
  for (const OptionSpec& spec : kOptions) {
    if (spec.group == OptionGroup::Window) AddUsageLines(text, spec);
  }
  text +=
      "\nUnattended collection (an option's value follows \"=\" or comes as the next "
      "argument;\nan unknown option is an error):\n";
  text += "  ADDRESS...               the pages, in order\n";
  for (const OptionSpec& spec : kOptions) {
    if (spec.group == OptionGroup::Collect) AddUsageLines(text, spec);
  }
  text += R"(
  A page is captured when its product script gives a usable result. When the main video
  is asked for and not known yet, its pictures download meanwhile and the video waits
  until the page has settled: its playlist was seen, or the page has been quiet for 1 s
  since its load and its data and shows no sign of a video (a video element, or a video its
  data names) that has not come; at most 10 s after the first usable result (never past
  --timeout), after which a main video not found counts as a failed item. An address no shop takes is refused at once, without
  being opened; a page whose load fails (or has not shown its page by --timeout) is
  "not loaded", and nothing of the page shown before it is saved for it. A product or
  comment script that has not answered in 30 s fails its page and the run goes on; a Tmall QR code step that has not answered
  5 s after the page's download is a failed item. Every download (pictures, videos) fails
  when it receives less than 1 KiB/s for 30 s, or averages less than 10 KiB/s after
  its first 60 s. Closing a window of the run (or its view, Ctrl+W) fails the page in
  it; the other windows go on, and the run ends with status 1 when none is left.
  Options not given come from config.ini, as the window's panel shows them; what
  config.ini does not have is every category on and the subfolder rule {id}. Before
  any page opens, the save location is made and checked, the archive and the report
  are opened, and a product list of several pages without a rule with {id} or {title}
  is refused (status 2). config.ini is not changed by an unattended run. Ctrl+C
  (SIGINT) or SIGTERM stops the run as the stop button would, within about 5 s:
  downloads end after their current item, no partial file stays, and the archive and
  the report hold the finished pages only; a second signal ends the program at once.

Other options:
)";
  for (const OptionSpec& spec : kOptions) {
    if (spec.group == OptionGroup::Both) AddUsageLines(text, spec);
  }
  text += R"(
Exit status:
  0    every page was captured without a failed item, or skipped by the archive
       (also --help, --version, and a window closed normally)
  1    a page was refused, not loaded, unanswered or closed, or an item failed
  2    unusable arguments; a save location, archive or report that cannot be used;
       a product list of several pages without a rule that tells products apart;
       the browser profile in use by another running copy
  3    no display to open a window on (run it under xvfb-run -a)
  130  stopped by SIGINT (Ctrl+C)
  143  stopped by SIGTERM
)";
  return text;
}

namespace {

// Whether config.ini has the entry at all (a value never holds a line break).
bool HasEntry(const IniStore& store, std::string_view section, std::string_view key) {
  // "\n" as the default: since no stored value holds a line break, getting "\n" back means the key
  // is absent, while an entry with an empty value still counts as present.
  return store.GetString(section, key, "\n") != "\n";
}

// Makes the save location with its parents and checks that files can be made in it; false
// with `error` naming the path and the system's reason when it cannot be used.
bool PrepareSaveLocation(const std::string& location, std::string& error) {
  std::error_code failure;
  // Its error is kept only for the message: the stat below decides, so a location that already
  // exists passes.
  std::filesystem::create_directories(location, failure);
  struct stat info {};
  if (::stat(location.c_str(), &info) != 0) {
    error = "cannot make the save location " + location + ": " +
            (failure ? failure.message() : std::string(std::strerror(errno)));
    return false;
  }
  // Something other than a directory already has that path.
  if (!S_ISDIR(info.st_mode)) {
    error = "cannot use the save location " + location + ": " + std::strerror(ENOTDIR);
    return false;
  }
  // mkstemp replaces the XXXXXX in place with a unique name and creates the file exclusively, so
  // the check never overwrites a file that is there; data() gives a writable buffer since C++17.
  std::string probe = location + "/.trawlbox-write-check-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    error = "cannot write into the save location " + location + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

bool TellsProductsApart(std::string_view rule) {
  // Only these two placeholders differ between products; a rule of "{shopName}" alone would put
  // every product of a shop into one folder.
  return rule.find("{id}") != std::string_view::npos ||
         rule.find("{title}") != std::string_view::npos;
}

}  // namespace

std::optional<CaptureOptions> RunCaptureOptions(const CollectOptions& options,
                                                const IniStore& store, std::string& error) {
  DownloadSettingValues values;
  LoadDownloadSettings(values, store);
  // A run that config.ini says nothing about captures whole products, one folder each.
  for (int index = 0; index < kCategoryCount; ++index) {
    // Per category: a category config.ini names keeps its value, one it lacks is on.
    if (!HasEntry(store, kDownloadSection, kCategoryKeys[index])) values.categories[index] = true;
  }
  if (!HasEntry(store, kSaveSection, kSaveControlKeys[kSubfolderSwitchIndex])) {
    values.subfolder = true;
  }
  if (!HasEntry(store, kSaveSection, kSaveControlKeys[kSubfolderRuleIndex])) {
    values.rule = kRunDefaultSubfolderRule;
  }
  if (options.saveLocation) values.saveLocation = *options.saveLocation;
  // Example: "--subfolder-rule=" turns subfolders off and leaves the loaded rule unused;
  // "--subfolder-rule={title}" turns them on with that rule.
  if (options.subfolderRule) {
    values.subfolder = !options.subfolderRule->empty();
    if (values.subfolder) values.rule = *options.subfolderRule;
  }
  // The option replaces every category at once, including those config.ini lacks.
  if (options.categories) values.categories = *options.categories;
  // These options can only turn a setting on; none turns off what config.ini has on.
  if (options.originals) values.originals = true;
  if (options.writeJson) values.writeJson = true;

  if (values.saveLocation.empty()) {
    error =
        "no save location: give --save-location=DIR (config.ini " + store.Path() + " names none)";
    return std::nullopt;
  }
  KeptMessage kept;
  // Checked before anything is made on disk, so unusable settings text creates no directory.
  if (!CheckSaveSettingsText(values, kept)) {
    error = "the save settings cannot be used: " + kept.kept.text + " (save location " +
            values.saveLocation + (values.subfolder ? ", subfolder rule " + values.rule : "") + ")";
    return std::nullopt;
  }
  // Makes the directories before ValidateSaveSettings, so they stay even when a later check
  // refuses the run.
  if (!PrepareSaveLocation(values.saveLocation, error)) return std::nullopt;
  const auto settings = ValidateSaveSettings(values, kept);
  if (!settings) {
    error = "cannot use the save location " + values.saveLocation + ": " + kept.kept.text;
    return std::nullopt;
  }
  // Uses listSize, the count before --shard, so every shard of a several-page list is judged
  // alike; the rule checked is the validated one.
  if (options.kind == CollectKind::Product && options.listSize > 1 &&
      !TellsProductsApart(settings->subfolderRule)) {
    error = "a list of " + std::to_string(options.listSize) +
            " pages would save every product into " +
            (settings->subfolderRule.empty()
                 ? values.saveLocation + " itself"
                 : "the folder named by the rule " + settings->subfolderRule) +
            ": give a subfolder rule with {id} or {title}, such as --subfolder-rule={id}";
    return std::nullopt;
  }
  return ReadCaptureOptions(values, settings->saveLocation, settings->subfolderRule);
}

}  // namespace trawlbox
