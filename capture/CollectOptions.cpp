/*
 * Turns the program's arguments into the options of an unattended collection run, gives the
 * program's usage text, and lays a run's options over the stored download settings.
 * ParseCollectCommandLine walks the arguments once, collecting addresses, option values, list
 * files, unknown options and the last error met, and only then decides. Without --collect it never
 * fails: the window handles its own options, and the unattended options given are only reported
 * back as ignored. With --collect, an option error, a wrong kind, an unknown option, an unreadable
 * list file or an empty address list ends it with an error. RunCaptureOptions starts from the
 * settings in the store and validates the result.
 */
#include "capture/CollectOptions.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

#include "capture/CaptureFolder.h"
#include "capture/CaptureOutcome.h"

namespace trawlbox {
namespace {

// The position of each word is the position of its flag in the array ParseCategories returns, so
// "video" sets element 3.
constexpr std::string_view kCategoryWords[] = {"main", "sku", "detail", "video", "spec"};

// Splits at commas and takes only the five words, in any order and with repeats. An unknown word,
// an empty word (",,", a leading comma) or a trailing comma gives nullopt. "main,video" gives
// {true, false, false, true, false}; an empty text gives all five false, with no error.
std::optional<std::array<bool, 5>> ParseCategories(std::string_view text) {
  std::array<bool, 5> chosen{};
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view word = text.substr(0, comma);
    bool known = false;
    // Every word is compared with all five rather than stopping at the first match; `known` only
    // records that one matched.
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      if (word == kCategoryWords[i]) {
        chosen[i] = true;
        known = true;
      }
    }
    if (!known) return std::nullopt;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
    // Text left empty after a comma means the list ended with one, as in "main,"; without this
    // check the loop would end and accept it.
    if (text.empty()) return std::nullopt;
  }
  return chosen;
}

// Appends one address per line, trimmed of spaces and tabs at both ends and of a trailing carriage
// return, so a file with CRLF line ends gives the same addresses. Blank lines and lines that start
// with '#' after the trim are skipped, and the last line needs no line feed.
void AddAddressLines(std::string_view text, std::vector<std::string>& addresses) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // The '#' test comes after the leading trim, so "  # note" is skipped too.
    if (!line.empty() && line.front() != '#') addresses.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

// `readFile` is called only with --collect, after every option was accepted, and once for each
// --from in the order given. `isWindowOption` only decides whether an argument the loop does not
// know counts as unknown.
CollectCommandLine ParseCollectCommandLine(
    const std::vector<std::string>& arguments,
    const std::function<std::optional<std::string>(const std::string&)>& readFile,
    const std::function<bool(const std::string&)>& isWindowOption) {
  CollectCommandLine result;
  CollectOptions options;
  std::optional<std::string> kind;
  std::vector<std::string> files;
  std::vector<std::string> unknown;
  std::vector<std::string> collectArguments;  // the unattended options, as given
  bool shardGiven = false;
  bool delayGiven = false;

  // Element 0 is the program itself and is skipped.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An argument without a leading dash is an address; a lone "-" is treated as an option with an
    // empty name.
    if (!argument.starts_with("-")) {
      // A blank argument (say, an unset shell variable) is no address, as a blank line of a
      // list file is none.
      if (argument.find_first_not_of(" \t\r\n") != std::string::npos) {
        options.addresses.push_back(argument);
      }
      continue;
    }
    // One or two dashes work alike, and the value is everything after the first '=', so
    // "--report=a=b" names the file "a=b". An option of this list given without '=' matches no
    // branch and is unknown unless the window takes it.
    const std::string_view option =
        std::string_view(argument).substr(argument.starts_with("--") ? 2 : 1);
    const std::size_t eq = option.find('=');
    const std::string_view name = option.substr(0, eq);
    const std::string value =
        eq == std::string_view::npos ? "" : std::string(option.substr(eq + 1));
    const bool hasValue = eq != std::string_view::npos;
    // These options, when given with a value, are kept as written so that they can be reported as
    // ignored when --collect is missing; the two flags are added in their own branches.
    static constexpr std::string_view kCollectOnly[] = {
        "from",    "save-location", "subfolder-rule", "categories", "timeout",        "jobs",
        "archive", "report",        "shard",          "delay",      "wait-for-person"};
    if (hasValue && std::find(std::begin(kCollectOnly), std::end(kCollectOnly), name) !=
                        std::end(kCollectOnly)) {
      collectArguments.push_back(argument);
    }
    if (name == "originals" && !hasValue) {
      options.originals = true;
      collectArguments.push_back(argument);
    } else if (name == "view-everything" && !hasValue) {
      options.viewEverything = true;
      collectArguments.push_back(argument);
    } else if (name == "help" || name == "h" || name == "?") {
      result.help = true;
    } else if (name == "collect" && hasValue) {
      kind = value;
    } else if (name == "from" && hasValue) {
      files.push_back(value);
    } else if (name == "save-location" && hasValue) {
      options.saveLocation = value;
    } else if (name == "subfolder-rule" && hasValue) {
      options.subfolderRule = value;
    } else if (name == "categories" && hasValue) {
      options.categories = ParseCategories(value);
      if (!options.categories) {
        result.error =
            "--categories takes a comma-separated list of main, sku, detail, video, spec";
      }
    } else if (name == "timeout" && hasValue) {
      int seconds = 0;
      const auto parsed = std::from_chars(value.data(), value.data() + value.size(), seconds);
      // from_chars must consume the whole value: "30s", "" and "+30" are refused, as is 0. A later
      // error replaces an earlier one, so only the last is reported.
      if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size() || seconds <= 0) {
        result.error = "--timeout takes a whole number of seconds greater than 0";
      }
      // The value is stored even when refused; the run still does not start, since the error is
      // returned before the kind is looked at.
      options.timeoutSeconds = seconds;
    } else if (name == "jobs" && hasValue) {
      int jobs = 0;
      const auto parsed = std::from_chars(value.data(), value.data() + value.size(), jobs);
      if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size() || jobs < 1 ||
          jobs > kMaxJobs) {
        result.error = "--jobs takes a whole number from 1 to " + std::to_string(kMaxJobs);
      }
      options.jobs = jobs;
    } else if (name == "archive" && hasValue) {
      // An empty file name is refused only when --collect is given; without it the error is
      // cleared.
      if (value.empty()) result.error = "--archive takes a file name";
      options.archivePath = value;
    } else if (name == "report" && hasValue) {
      if (value.empty()) result.error = "--report takes a file name";
      options.reportPath = value;
    } else if (name == "shard" && hasValue) {
      // Recorded separately because a refused shard leaves options.shard empty, yet it must still
      // count as an unattended option given.
      shardGiven = true;
      options.shard = ParseShard(value);
      if (!options.shard) {
        result.error = "--shard takes K/N, whole numbers with 0 <= K < N (N at most " +
                       std::to_string(kMaxShardCount) + ")";
      }
    } else if (name == "delay" && hasValue) {
      // Likewise for the delay, which stays unchanged when the value is refused.
      delayGiven = true;
      const auto delay = ParsePageDelay(value);
      if (delay) {
        options.delay = *delay;
      } else {
        result.error = "--delay takes SECONDS or MIN-MAX, decimal numbers from 0 to " +
                       std::to_string(static_cast<int>(kMaxPageDelaySeconds)) + " with MIN <= MAX";
      }
    } else if (name == "wait-for-person" && hasValue) {
      // Starts at -1, so a value from_chars cannot read stays out of range and is refused too.
      int seconds = -1;
      const auto parsed = std::from_chars(value.data(), value.data() + value.size(), seconds);
      if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size() || seconds < 0 ||
          seconds > kMaxWaitForPersonSeconds) {
        result.error = "--wait-for-person takes a whole number of seconds from 0 to " +
                       std::to_string(kMaxWaitForPersonSeconds);
      }
      options.waitForPersonSeconds = seconds;
    } else if (!isWindowOption(argument)) {
      unknown.push_back(argument);
    }
  }

  // Help wins over errors and over --collect.
  if (result.help) return result;
  // The numeric options count as given when they differ from 60, 1 and 600; the others count when
  // present at all.
  const bool collectOptionsGiven =
      !files.empty() || options.saveLocation || options.subfolderRule || options.categories ||
      options.originals || options.viewEverything || options.timeoutSeconds != 60 ||
      options.jobs != 1 || !options.archivePath.empty() || !options.reportPath.empty() ||
      shardGiven || delayGiven || options.waitForPersonSeconds != 600;
  // Addresses and option values are dropped here; result.collect stays empty, which tells the
  // caller to open the normal window.
  if (!kind) {
    // The normal window: no option is ever refused. Its own parser ignores what it does not
    // know, and so are the unattended options without --collect; the user hears so.
    result.error.clear();
    if (collectOptionsGiven) result.ignored = std::move(collectArguments);
    return result;
  }
  // Option errors are reported before the kind is checked, so "--collect=x --jobs=0" reports the
  // --jobs error.
  if (!result.error.empty()) return result;
  if (*kind == "product") {
    options.kind = CollectKind::Product;
  } else if (*kind == "comments") {
    options.kind = CollectKind::Comments;
  } else {
    result.error = "--collect takes product or comments";
    return result;
  }
  if (!unknown.empty()) {
    result.error = "unknown option " + unknown.front();
    return result;
  }
  // Addresses from files come after all addresses on the command line, wherever --from stood among
  // them.
  for (const std::string& file : files) {
    const auto text = readFile(file);
    if (!text) {
      result.error = "cannot read the address list " + file;
      return result;
    }
    AddAddressLines(*text, options.addresses);
  }
  // Also reached when every line of the list files was blank or a comment.
  if (options.addresses.empty()) {
    result.error = "no page address given";
    return result;
  }
  // The list's size before the shard is applied: with 10 addresses and --shard=1/3, listSize stays
  // 10 while fewer addresses may remain.
  options.listSize = options.addresses.size();
  // A part of the list may well be empty: its run captures nothing and succeeds.
  if (options.shard) options.addresses = KeepShard(options.addresses, *options.shard);
  result.collect = std::move(options);
  return result;
}

// The whole help text as one raw string, printed for --help.
std::string ProgramUsage() {
  return R"(Usage: trawlbox [OPTION...]
       trawlbox --collect=product|comments [ADDRESS...] [--from=FILE] [OPTION...]

Opens the Trawlbox window. With --collect, captures the given product pages one after the
other without asking anything, prints every message and the progress to standard error,
and ends with a summary.

Window options (a single or double dash; names match by prefix, in any letter case):
  --initialUri=ADDRESS     open ADDRESS first ("none": open nothing; default: start page)
  --noinitialnavigation    open nothing at first
  --userdatafolder=DIR     keep the browser's data and cache in DIR
  --appid=ID               the desktop's application id
  --creationmode=MODE      windowed (default), visualdcomp, targetdcomp, visualwincomp
  --dpiunaware, --dpisystemaware, --dpipermonitoraware, --dpipermonitorawarev2
                           accepted for compatibility; the desktop scales the window

Unattended collection:
  --collect=product        save each page's product into its folder (like "采集商品信息")
  --collect=comments       save each page's shown comments (like "采集评论")
  ADDRESS...               the pages, in order
  --from=FILE              more pages, one address per line; blank lines and lines
                           starting with "#" are skipped
  --save-location=DIR      save here instead of the panel's save location
  --subfolder-rule=RULE    one subfolder per product named by RULE ({id}, {title},
                           {shopName}); an empty RULE saves into DIR itself
  --categories=LIST        what to save, of main,sku,detail,video,spec (default: the
                           panel's check boxes)
  --originals              save every picture at full size: its image host's original
                           first, the page's picture when the original cannot be
                           fetched (like "下载原图"; default: the panel's check box)
  --timeout=SECONDS        how long to wait for each page to be ready (default 60)
  --jobs=N                 capture up to N pages at the same time (1 to 16, default 1),
                           each in a window of its own with the same browser profile;
                           a page whose folder an earlier page of the run wrote is
                           refused (a RULE with {id} tells products apart)
  --archive=FILE           skip the pages FILE names, and add a line for every page
                           captured without a failed item ("<shop> <product id>
                           <address>", or the address for comments); a run stopped at
                           any moment and started again with the same list and FILE
                           captures only what is missing
  --report=FILE            add one JSON object per page to FILE as each page ends (JSON
                           Lines): address, shop, productId, title, folder, filesWritten,
                           failedItems, refusal, seconds, skipped, captured
  --shard=K/N              capture only part K of N of the list (0 <= K < N): the pages
                           whose address, normalised (scheme and host in lower case,
                           default port and "#..." left out), has an FNV-1a 64-bit hash
                           that leaves K when divided by N. The part does not depend on
                           the list's order, so N runs given the same list and K = 0 to
                           N-1, each with its own --archive and --report, capture it once
                           between them and their reports concatenate into one
  --delay=SECONDS, --delay=MIN-MAX
                           wait SECONDS, or a random time from MIN to MAX seconds
                           (decimals allowed), before each page a window opens, as
                           shops that see too many pages too fast ask for (default 0);
                           the pages per minute of the summary include the waits.
                           Pictures and videos answered with HTTP 429 or 503 and a
                           Retry-After are always tried again once after the wait it
                           asks for (at most 120 s)
  --wait-for-person=SECONDS
                           when a page lands on a shop's login or verification page
                           (the shops' rows list them), no window opens a new page,
                           the page's window is raised and a line asks to log in or pass
                           the check there; once the window leaves that page, its page is opened
                           again (the login stays in the shared browser profile) and the
                           run goes on. SECONDS bounds the wait of each page (default
                           600); after it, or at once with 0 (for runs nobody watches),
                           the page fails with the reason and the run goes on
  --view-everything        the run's windows load everything their pages show; without
                           it they load the documents, scripts, data answers and the
                           players' playlists only (no pictures, fonts, style sheets or
                           media, except what a shop's scripts need; the files are
                           fetched by the download), and a window where a person is
                           asked to act shows its pages whole from then on
  A page is ready when its product script gives a usable result and, when the main
  video is asked for, the page has settled: the result names the video, its playlist
  was seen, or the page has been quiet for 1 s since its load and its data and shows no
  sign of a video (a video element, or a video its data names) that has not come; at most 10 s
  after the first usable result (never past --timeout), after which a main video not
  found counts as a failed item. An address no shop takes is refused at once, without
  being opened; a page whose load fails (or has not shown its page by --timeout) is
  "not loaded", and nothing of the page shown before it is saved for it. A product or
  comment script that has not answered in 30 s fails its page and the run goes on; a Tmall QR code step that has not answered
  5 s after the page's download is a failed item. Every download (pictures, videos) fails
  when it receives less than 1 KiB/s for 30 s, or averages less than 10 KiB/s after
  its first 60 s. Closing a window of the run (or its view, Ctrl+W) fails the page in
  it; the other windows go on, and the run ends with status 1 when none is left.
  Options not given come from config.ini, as the window's panel shows them; a save
  location or rule that cannot be used ends the run before any page (status 2).
  config.ini is not changed by an unattended run. Ctrl+C (SIGINT) or SIGTERM stops the
  run as the stop button would, within about 5 s: downloads end after their current
  item, no partial file stays, and the archive and the report hold the finished pages
  only; a second signal ends the program at once.
  Exit status: 0 when every page was captured without a failed item (or skipped), 1 when
  a page was refused or an item failed, 2 for unusable arguments, 130 after SIGINT, 143
  after SIGTERM.

  --help                   print this text
)";
}

// Starts from the download settings the store holds and replaces only what the run gives: the save
// location, the subfolder rule, the categories and, when asked, originals. The merged values are
// validated; on failure the validation's message is handed back in `refusal` and nullopt is
// returned, otherwise the capture options are read from the values with the validated location and
// rule.
std::optional<CaptureOptions> RunCaptureOptions(const CollectOptions& options,
                                                const IniStore& store, Message& refusal) {
  DownloadSettingValues values;
  LoadDownloadSettings(values, store);
  if (options.saveLocation) values.saveLocation = *options.saveLocation;
  if (options.subfolderRule) {
    // An empty rule turns subfolders off and leaves the stored rule as it was; a non-empty one
    // turns them on with that rule.
    values.subfolder = !options.subfolderRule->empty();
    if (values.subfolder) values.rule = *options.subfolderRule;
  }
  if (options.categories) values.categories = *options.categories;
  // The option can only turn originals on; without it the stored setting stays.
  if (options.originals) values.originals = true;
  KeptMessage kept;
  // The message the validation reports is caught in `kept` rather than shown, so the caller
  // decides how to print it.
  const auto settings = ValidateSaveSettings(values, kept);
  if (!settings) {
    refusal = kept.kept;
    return std::nullopt;
  }
  return ReadCaptureOptions(values, settings->saveLocation, settings->subfolderRule);
}

}  // namespace trawlbox
