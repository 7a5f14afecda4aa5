// The unattended run's command-line options, parsed from one table.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/MessageBox.h"
#include "capture/collect/PageDelay.h"
#include "capture/collect/ShardFilter.h"
#include "settings/DownloadSettings.h"
#include "settings/IniStore.h"

namespace trawlbox {

enum class CollectKind { Product, Comments };

// How much a run prints: errors and the summary (-q), one line per page and the summary
// (default), or every step and every message the window would have shown (-v).
enum class Verbosity { Quiet, Normal, Verbose };

// The exit statuses of the program (ProgramUsage and the README list them).
inline constexpr int kExitDone = 0;           // every page captured completely, or skipped
inline constexpr int kExitPageFailed = 1;     // a page was not captured, or an item failed
inline constexpr int kExitUnusable = 2;       // arguments, save location or records unusable
inline constexpr int kExitNoDisplay = 3;      // no display to open a window on
inline constexpr int kExitInterrupted = 130;  // SIGINT (128 + 2)
inline constexpr int kExitTerminated = 143;   // SIGTERM (128 + 15)

// The unattended collection asked for on the command line. Every field is set by a row of
// the option table (CollectOptionTable.h), which also gives its default and help, or is
// listed there as set by no option; the table's test fails for a field that is neither. The
// initial values here are the defaults the rows name (the test checks that they agree).
struct CollectOptions {
  CollectKind kind = CollectKind::Product;
  std::vector<std::string> addresses;  // in the order given: arguments first, then the file
  std::optional<std::string> saveLocation;
  std::optional<std::string> subfolderRule;
  // The five category boxes in panel order, when given.
  std::optional<std::array<bool, 5>> categories;
  // --originals: the full-size original of every picture first (the "下载原图" box checked);
  // without it, the panel's box decides.
  bool originals = false;
  // --write-json: each capture writes its JSON record (the "保存JSON" box checked); without
  // it, the panel's box decides.
  bool writeJson = false;
  // --view-everything: the run's views load every resource of their pages; without it they
  // load only what a capture reads (ViewContentRules).
  bool viewEverything = false;
  int timeoutSeconds = 60;
  // Pages captured at the same time, each in a browser view of its own.
  int jobs = 1;
  // The archive of pages already captured completely (skipped, and added to); empty: none.
  std::string archivePath;
  // The JSON Lines report, one object per page as it ends; empty: none.
  std::string reportPath;
  // Only the pages of this part of the list are in `addresses` (the other parts run
  // elsewhere); empty: the whole list. `listSize` counts the list before it was split.
  std::optional<Shard> shard;
  std::size_t listSize = 0;
  // The pause before each page a lane opens.
  PageDelayRange delay;
  // How long a page that landed on a shop's login or verification page waits for a person
  // to act in its window; 0: it fails at once.
  int waitForPersonSeconds = 600;
  Verbosity verbosity = Verbosity::Normal;

  bool operator==(const CollectOptions&) const = default;
};

// The longest wait for a person (a day).
inline constexpr int kMaxWaitForPersonSeconds = 86400;

// The most pages captured at the same time.
inline constexpr int kMaxJobs = 16;

// What the command line asks for.
struct CollectCommandLine {
  bool help = false;                      // --help: print the usage and end
  bool version = false;                   // --version: print the version and end
  std::optional<CollectOptions> collect;  // unattended mode; empty: the normal window
  std::string error;                      // unusable arguments: the reason (exit status 2)
  // Without --collect: the unattended options given, which the window leaves alone.
  std::vector<std::string> ignored;
};

// Reads the unattended-collection options out of the whole argument list (program path
// first). Every option of the run is one row of the program's option table, which gives
// both this parser and ProgramUsage. An option takes its value as "--name=VALUE" or as the
// next argument ("--name VALUE"; "-" is a value, any other argument starting with "-" is
// not). The window's own options (`isWindowOption` tells them) may be mixed in and are left
// to their parser; any other option is an error in unattended mode. Without --collect nothing
// is an error: the window starts, and unattended options are only listed as ignored.
// `readFile` gives a file's text ("-": standard input), or nothing when it cannot be read.
// Pure apart from the two functions.
CollectCommandLine ParseCollectCommandLine(
    const std::vector<std::string>& arguments,
    const std::function<std::optional<std::string>(const std::string&)>& readFile,
    const std::function<bool(const std::string&)>& isWindowOption);

// The subfolder rule of an unattended run when config.ini has none: one folder per product.
inline constexpr const char* kRunDefaultSubfolderRule = "{id}";

// The save settings and categories of every capture of a run: the options given; for those
// not given, the entries config.ini (`store`) has, as the window's panel reads them; for
// entries it lacks, every category and the subfolder rule kRunDefaultSubfolderRule. Checks
// what the run needs before any page opens: the save location (made with its parents, and
// writable) and, for a product list of several pages, a rule that tells products apart ({id}
// or {title}). Nothing when they cannot be used; `error` then says why in one line, naming
// the path and the system's reason.
std::optional<CaptureOptions> RunCaptureOptions(const CollectOptions& options,
                                                const IniStore& store, std::string& error);

// The usage text of every option of the program, and its exit statuses.
std::string ProgramUsage();

}  // namespace trawlbox
