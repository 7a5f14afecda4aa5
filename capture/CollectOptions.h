#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/MessageBox.h"
#include "capture/PageDelay.h"
#include "capture/ShardFilter.h"
#include "settings/DownloadSettings.h"
#include "settings/IniStore.h"

namespace trawlbox {

enum class CollectKind { Product, Comments };

// The unattended collection asked for on the command line:
//   trawlbox --collect=product|comments [ADDRESS...] [--from=FILE] [--save-location=DIR]
//            [--subfolder-rule=RULE] [--categories=main,sku,detail,video,spec]
//            [--originals] [--timeout=SECONDS] [--jobs=N] [--archive=FILE] [--report=FILE]
//            [--shard=K/N] [--delay=SECONDS|MIN-MAX] [--wait-for-person=SECONDS]
//            [--view-everything]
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
};

// The longest wait for a person (a day).
inline constexpr int kMaxWaitForPersonSeconds = 86400;

// The most pages captured at the same time.
inline constexpr int kMaxJobs = 16;

// What the command line asks for.
struct CollectCommandLine {
  bool help = false;                      // --help: print the usage and end
  std::optional<CollectOptions> collect;  // unattended mode; empty: the normal window
  std::string error;                      // unusable arguments: the reason (exit status 2)
  // Without --collect: the unattended options given, which the window leaves alone.
  std::vector<std::string> ignored;
};

// Reads the unattended-collection options out of the whole argument list (program path
// first). The window's own options (`isWindowOption` tells them) may be mixed in and are left
// to their parser; any other option is an error in unattended mode. Without --collect nothing
// is an error: the window starts, and unattended options are only listed as ignored. `readFile`
// gives a file's text, or nothing when it cannot be read. Pure apart from the two functions.
CollectCommandLine ParseCollectCommandLine(
    const std::vector<std::string>& arguments,
    const std::function<std::optional<std::string>(const std::string&)>& readFile,
    const std::function<bool(const std::string&)>& isWindowOption);

// The save settings and categories of every capture of a run: the options given, and for those
// not given the saved settings of `store` (as the window's panel would show them), with the
// save location and rule checked as the panel's are (the save location is made when its parent
// exists). Nothing when they cannot be used; `refusal` then says why.
std::optional<CaptureOptions> RunCaptureOptions(const CollectOptions& options,
                                                const IniStore& store, Message& refusal);

// The usage text of every option of the program.
std::string ProgramUsage();

}  // namespace trawlbox
