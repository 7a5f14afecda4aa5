/*
 * Checks the command line of unattended collecting. ParseCollectCommandLine takes argv, a reader
 * for --from lists and a predicate for arguments the window's parser claims. It returns collect
 * options, a one-line error, help or version flags, or, without --collect, the collect-only
 * options it will not act on. RunCaptureOptions merges those options with config.ini into
 * CaptureOptions and creates the save location. The last tests bind the option table to the
 * CollectOptions fields, their defaults, the usage text and README.md.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <set>

#include "base/AggregateFields.h"
#include "capture/collect/CollectOptionTable.h"
#include "capture/collect/CollectOptions.h"
#include "tests/unit/TestSupport.h"

namespace trawlbox {
namespace {

// Files the fake reader knows. list.txt mixes a comment, a blank line, a padded \r\n line, a
// commented-out address and a last line without newline, giving three addresses; empty.txt gives
// none.
const std::map<std::string, std::string> kFiles = {
    {"list.txt", "# products\nhttps://a/1\n\n  https://b/2  \r\n#https://skip\nhttps://c/3"},
    {"-", "https://stdin/1\nhttps://stdin/2\n"},  // standard input
    {"empty.txt", "\n# nothing\n"},
};

// Puts a program path in front as argv[0] and parses with the fake reader; a name not in kFiles
// reads as unreadable.
CollectCommandLine Parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "/usr/bin/trawlbox");
  return ParseCollectCommandLine(
      arguments,
      [](const std::string& name) -> std::optional<std::string> {
        const auto it = kFiles.find(name);
        if (it == kFiles.end()) return std::nullopt;
        return it->second;
      },
      // The window's parser takes these (its own tests cover which arguments it takes).
      [](const std::string& argument) {
        // Arguments this predicate accepts are left to the window and never reported as ignored or
        // unknown.
        return argument.starts_with("-userdatafolder=") || argument.starts_with("--initialUri=");
      });
}

// Without --collect nothing is collected and unknown arguments raise no error; nothing here is
// collect-only, so ignored stays empty.
TEST(CollectOptionsTest, WindowModeWithoutCollect) {
  const auto parsed = Parse({"--initialUri=https://x", "--userdatafolder=/d", "whatever"});
  EXPECT_FALSE(parsed.collect);
  EXPECT_TRUE(parsed.error.empty());
  EXPECT_FALSE(parsed.help);
  EXPECT_TRUE(parsed.ignored.empty());
}

// In window mode collect-only options are listed in ignored, as given and in order. The address,
// the unknown --typo and the window's argument are left out.
TEST(CollectOptionsTest, WindowModeRefusesNoOptionAndListsTheUnattendedOnes) {
  const auto parsed =
      Parse({"--save-location=/s", "https://x", "--timeout=0", "--categories=photos", "--typo",
             "-userdatafolder=/d", "--jobs=2", "--archive=a.txt", "--originals"});
  EXPECT_FALSE(parsed.collect);
  EXPECT_TRUE(parsed.error.empty()) << parsed.error;
  EXPECT_FALSE(parsed.help);
  EXPECT_EQ(parsed.ignored,
            (std::vector<std::string>{"--save-location=/s", "--timeout=0", "--categories=photos",
                                      "--jobs=2", "--archive=a.txt", "--originals"}));
}

// Addresses given as arguments come first in their order, then those from the --from list.
// --categories sets boxes by position, so main,video marks the first and fourth of five.
// --write-json stays off unless given.
TEST(CollectOptionsTest, ReadsEveryOption) {
  const auto parsed =
      Parse({"--collect=product", "https://x/1", "--from=list.txt", "--save-location=/s",
             "--subfolder-rule={id}", "--categories=main,video", "--timeout=5", "--jobs=4",
             "--archive=done.txt", "--report=report.jsonl", "-userdatafolder=/d", "https://x/2",
             "--originals"});
  ASSERT_TRUE(parsed.collect) << parsed.error;
  const CollectOptions& o = *parsed.collect;
  EXPECT_EQ(o.kind, CollectKind::Product);
  EXPECT_EQ(o.addresses, (std::vector<std::string>{"https://x/1", "https://x/2", "https://a/1",
                                                   "https://b/2", "https://c/3"}));
  EXPECT_EQ(o.saveLocation, "/s");
  EXPECT_EQ(o.subfolderRule, "{id}");
  EXPECT_EQ(o.categories, (std::array<bool, 5>{true, false, false, true, false}));
  EXPECT_EQ(o.timeoutSeconds, 5);
  EXPECT_EQ(o.jobs, 4);
  EXPECT_EQ(o.archivePath, "done.txt");
  EXPECT_EQ(o.reportPath, "report.jsonl");
  EXPECT_TRUE(o.originals);
  EXPECT_FALSE(o.writeJson);
  const auto json = Parse({"--collect=product", "--write-json", "https://x/1"});
  ASSERT_TRUE(json.collect) << json.error;
  EXPECT_TRUE(json.collect->writeJson);
}

// Empty and whitespace-only arguments are skipped, not taken as addresses, so a run whose only
// address is blank is unusable.
TEST(CollectOptionsTest, BlankArgumentsAreNoAddresses) {
  const auto parsed = Parse({"--collect=product", "", "https://x/1", " \t"});
  ASSERT_TRUE(parsed.collect) << parsed.error;
  EXPECT_EQ(parsed.collect->addresses, std::vector<std::string>{"https://x/1"});
  EXPECT_FALSE(Parse({"--collect=product", ""}).collect);
}

// Options not given stay empty so the saved panel settings decide later; timeout starts at 60
// seconds and jobs at 1. An empty --categories= is accepted and turns all five boxes off.
TEST(CollectOptionsTest, DefaultsLeaveThePanelInCharge) {
  const auto parsed = Parse({"--collect=comments", "https://x/1"});
  ASSERT_TRUE(parsed.collect);
  EXPECT_EQ(parsed.collect->kind, CollectKind::Comments);
  EXPECT_FALSE(parsed.collect->saveLocation);
  EXPECT_FALSE(parsed.collect->subfolderRule);
  EXPECT_FALSE(parsed.collect->categories);
  EXPECT_FALSE(parsed.collect->originals);
  EXPECT_EQ(parsed.collect->timeoutSeconds, 60);
  EXPECT_EQ(parsed.collect->jobs, 1);
  EXPECT_TRUE(parsed.collect->archivePath.empty());
  EXPECT_TRUE(parsed.collect->reportPath.empty());
  EXPECT_EQ(Parse({"--collect=product", "--categories=", "a"}).collect->categories,
            (std::array<bool, 5>{}));
}

// An argument list that must give no options and a non-empty error.
struct ErrorCase {
  const char* name;
  std::vector<std::string> arguments;
};

// Each row breaks one rule. Timeout and jobs must be positive numbers, and 17 jobs is too many.
// Archive and report names must not be empty. Switches take no =value. --shard needs K/N with K
// below N, --delay refuses words and the reversed range 3-1, and --wait-for-person refuses
// negatives and words. A value option at the end, or followed by another option, has no value.
const ErrorCase kErrors[] = {
    {"unknown_kind", {"--collect=everything", "https://x"}},
    {"no_address", {"--collect=product"}},
    {"only_comments_in_file", {"--collect=product", "--from=empty.txt"}},
    {"unreadable_file", {"--collect=product", "--from=missing.txt"}},
    {"bad_category", {"--collect=product", "--categories=main,photos", "https://x"}},
    {"trailing_comma", {"--collect=product", "--categories=main,", "https://x"}},
    {"zero_timeout", {"--collect=product", "--timeout=0", "https://x"}},
    {"word_timeout", {"--collect=product", "--timeout=soon", "https://x"}},
    {"zero_jobs", {"--collect=product", "--jobs=0", "https://x"}},
    {"too_many_jobs", {"--collect=product", "--jobs=17", "https://x"}},
    {"empty_archive_name", {"--collect=product", "--archive=", "https://x"}},
    {"empty_report_name", {"--collect=product", "--report=", "https://x"}},
    {"typo_option", {"--collect=product", "--save-locaton=/s", "https://x"}},
    {"unknown_short_option", {"--collect=product", "-x", "https://x"}},
    {"value_missing_at_the_end", {"--collect=product", "https://x", "--jobs"}},
    {"value_missing_before_an_option", {"--collect=product", "https://x", "--jobs", "-q"}},
    {"quiet_takes_no_value", {"--collect=product", "--quiet=1", "https://x"}},
    {"originals_takes_no_value", {"--collect=product", "--originals=0", "https://x"}},
    {"write_json_takes_no_value", {"--collect=product", "--write-json=1", "https://x"}},
    {"shard_index_too_big", {"--collect=product", "--shard=3/3", "https://x"}},
    {"shard_of_nothing", {"--collect=product", "--shard=0/0", "https://x"}},
    {"shard_garbage", {"--collect=product", "--shard=half", "https://x"}},
    {"shard_empty", {"--collect=product", "--shard=", "https://x"}},
    {"delay_reversed", {"--collect=product", "--delay=3-1", "https://x"}},
    {"delay_word", {"--collect=product", "--delay=slow", "https://x"}},
    {"negative_wait_for_person", {"--collect=product", "--wait-for-person=-1", "https://x"}},
    {"word_wait_for_person", {"--collect=product", "--wait-for-person=long", "https://x"}},
};

// Test names and failure reports show the case by its name.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class CollectErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Only that parsing fails with some message is checked here; exact wording is pinned in kLines.
TEST_P(CollectErrorTest, IsUnusable) {
  const auto parsed = Parse(GetParam().arguments);
  EXPECT_FALSE(parsed.collect);
  EXPECT_FALSE(parsed.error.empty());
}

INSTANTIATE_TEST_SUITE_P(Arguments, CollectErrorTest, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// Each of three shards of the same four-address list, three from list.txt plus one argument, keeps
// its own part. Together they give every address once, and listSize stays the whole list's 4.
// Without --collect, --shard is only listed as ignored.
TEST(CollectOptionsTest, ShardKeepsItsPartOfTheWholeList) {
  std::vector<std::string> all;
  for (std::uint64_t k = 0; k < 3; ++k) {
    const auto parsed = Parse({"--collect=product", "--from=list.txt", "https://x/1",
                               "--shard=" + std::to_string(k) + "/3"});
    ASSERT_TRUE(parsed.collect) << parsed.error;
    EXPECT_EQ(parsed.collect->shard, (Shard{k, 3}));
    EXPECT_EQ(parsed.collect->listSize, 4u);
    all.insert(all.end(), parsed.collect->addresses.begin(), parsed.collect->addresses.end());
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all,
            (std::vector<std::string>{"https://a/1", "https://b/2", "https://c/3", "https://x/1"}));
  EXPECT_EQ(Parse({"--shard=1/2", "https://x"}).ignored, std::vector<std::string>{"--shard=1/2"});
}

// No --delay means no wait, one number sets both ends, and MIN-MAX accepts fractions.
TEST(CollectOptionsTest, DelayIsOneTimeOrARange) {
  EXPECT_EQ(Parse({"--collect=product", "a"}).collect->delay, (PageDelayRange{0, 0}));
  EXPECT_EQ(Parse({"--collect=product", "a", "--delay=2"}).collect->delay, (PageDelayRange{2, 2}));
  EXPECT_EQ(Parse({"--collect=product", "a", "--delay=0.5-3"}).collect->delay,
            (PageDelayRange{0.5, 3}));
}

// The default wait is 600 seconds; 0 is accepted and kept as 0.
TEST(CollectOptionsTest, WaitForPersonDefaultsToTenMinutesAndMayBeZero) {
  EXPECT_EQ(Parse({"--collect=product", "a"}).collect->waitForPersonSeconds, 600);
  EXPECT_EQ(Parse({"--collect=product", "a", "--wait-for-person=0"}).collect->waitForPersonSeconds,
            0);
  EXPECT_EQ(Parse({"--collect=product", "a", "--wait-for-person=90"}).collect->waitForPersonSeconds,
            90);
}

// Argument lines and what they give: the options read, or the one-line reason.
struct LineCase {
  const char* name;
  std::vector<std::string> arguments;
  // Runs on the parse result; an ASSERT inside returns only from this lambda, which is the whole
  // test body.
  std::function<void(const CollectCommandLine&)> check;
};

// Values may follow as the next argument, even an empty one. --from=- reads the standard-input
// entry, and the later of -q and -v wins. --version and --help win over bad arguments. Unknown
// options fail a run with their exact text but pass silently in window mode. A collect-only option
// given in two arguments is listed as one entry joined by a space.
const LineCase kLines[] = {
    {"value_as_next_argument",
     {"--collect", "product", "--jobs", "2", "--save-location", "/s", "https://x"},
     [](const CollectCommandLine& line) {
       ASSERT_TRUE(line.collect) << line.error;
       EXPECT_EQ(line.collect->jobs, 2);
       EXPECT_EQ(line.collect->saveLocation, "/s");
       EXPECT_EQ(line.collect->addresses, std::vector<std::string>{"https://x"});
     }},
    {"empty_value_as_next_argument",
     {"--collect=product", "--subfolder-rule", "", "https://x"},
     [](const CollectCommandLine& line) {
       ASSERT_TRUE(line.collect) << line.error;
       EXPECT_EQ(line.collect->subfolderRule, "");
     }},
    {"from_standard_input",
     {"--collect=product", "--from=-", "https://x"},
     [](const CollectCommandLine& line) {
       ASSERT_TRUE(line.collect) << line.error;
       EXPECT_EQ(line.collect->addresses,
                 (std::vector<std::string>{"https://x", "https://stdin/1", "https://stdin/2"}));
     }},
    {"from_standard_input_as_next_argument",
     {"--collect=product", "--from", "-"},
     [](const CollectCommandLine& line) {
       ASSERT_TRUE(line.collect) << line.error;
       // Just the two standard-input lines, since no address argument is given.
       EXPECT_EQ(line.collect->addresses.size(), 2u);
     }},
    {"quiet",
     {"--collect=product", "-q", "https://x"},
     [](const CollectCommandLine& line) {
       ASSERT_TRUE(line.collect) << line.error;
       EXPECT_EQ(line.collect->verbosity, Verbosity::Quiet);
     }},
    {"verbose_long",
     {"--collect=product", "https://x", "--verbose"},
     [](const CollectCommandLine& line) {
       ASSERT_TRUE(line.collect) << line.error;
       EXPECT_EQ(line.collect->verbosity, Verbosity::Verbose);
     }},
    {"last_of_quiet_and_verbose_wins",
     {"--collect=product", "-v", "--quiet", "https://x"},
     [](const CollectCommandLine& line) {
       ASSERT_TRUE(line.collect) << line.error;
       EXPECT_EQ(line.collect->verbosity, Verbosity::Quiet);
     }},
    {"normal_by_default",
     {"--collect=product", "https://x"},
     [](const CollectCommandLine& line) {
       ASSERT_TRUE(line.collect) << line.error;
       EXPECT_EQ(line.collect->verbosity, Verbosity::Normal);
     }},
    {"version",
     {"--version"},
     [](const CollectCommandLine& line) {
       EXPECT_TRUE(line.version);
       EXPECT_FALSE(line.collect);
       EXPECT_TRUE(line.error.empty());
     }},
    {"version_wins_over_bad_arguments",
     {"--collect=product", "--jobs=99", "--version"},
     [](const CollectCommandLine& line) {
       EXPECT_TRUE(line.version);
       EXPECT_TRUE(line.error.empty());
     }},
    {"short_help", {"-h"}, [](const CollectCommandLine& line) { EXPECT_TRUE(line.help); }},
    {"unknown_option_in_a_run",
     {"--collect=product", "--speed=9", "https://x"},
     [](const CollectCommandLine& line) {
       EXPECT_FALSE(line.collect);
       EXPECT_EQ(line.error, "unknown option --speed=9");
     }},
    {"unknown_option_of_the_window_is_ignored",
     {"--speed=9", "--whatever"},
     [](const CollectCommandLine& line) {
       EXPECT_FALSE(line.collect);
       EXPECT_TRUE(line.error.empty());
       EXPECT_TRUE(line.ignored.empty());
     }},
    {"unattended_options_of_the_window_are_listed_as_given",
     {"--jobs", "2", "-q"},
     [](const CollectCommandLine& line) {
       EXPECT_FALSE(line.collect);
       EXPECT_EQ(line.ignored, (std::vector<std::string>{"--jobs 2", "-q"}));
     }},
    {"missing_value_is_named",
     {"--collect=product", "https://x", "--timeout"},
     [](const CollectCommandLine& line) {
       EXPECT_EQ(line.error, "--timeout needs a value: --timeout=SECONDS");
     }},
    {"unreadable_list_is_named",
     {"--collect=product", "--from=-", "--from=missing.txt"},
     [](const CollectCommandLine& line) {
       // The first --from=- reads fine; the error names the list that could not be read.
       EXPECT_EQ(line.error, "cannot read the address list missing.txt");
     }},
};

// Test names and failure reports show the case by its name.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTest : public ::testing::TestWithParam<LineCase> {};

// Parses the row's arguments and hands the result to its check.
TEST_P(CommandLineTest, Gives) { GetParam().check(Parse(GetParam().arguments)); }

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineTest, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

// The save settings of a run from config.ini, its missing entries and the command line.
class RunSettingsTest : public ::testing::Test {
 protected:
  // Writes config.ini only when text is given and fills in one address and a list size when the
  // options lack them. error_ is cleared first, so each call's message stands alone.
  std::optional<CaptureOptions> Settings(CollectOptions options, const std::string& ini = "") {
    if (!ini.empty()) {
      std::ofstream(dir_ / "config.ini") << ini;
    }
    if (options.addresses.empty()) options.addresses = {"https://x/1"};
    if (options.listSize == 0) options.listSize = options.addresses.size();
    error_.clear();
    return RunCaptureOptions(options, IniStore(dir_ / "config.ini", true), error_);
  }
  CollectOptions WithLocation(const std::string& location) {
    CollectOptions options;
    options.saveLocation = location;
    return options;
  }
  test::TempDir dir_;
  std::string error_;
};

// With no config.ini every category is on and the rule is {id}, one folder per product; the save
// location is created.
TEST_F(RunSettingsTest, WithoutConfigEveryCategoryAndOneFolderPerProduct) {
  const auto settings = Settings(WithLocation(dir_ / "out"));
  ASSERT_TRUE(settings) << error_;
  EXPECT_TRUE(settings->mainPictures && settings->skuPictures && settings->detailPictures &&
              settings->mainVideo && settings->specParameters);
  EXPECT_EQ(settings->subfolderRule, "{id}");
  EXPECT_FALSE(settings->originals);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "out"));
}

// Entries missing from the file take the run's defaults rather than the window's. A category not
// listed is on, and the switch saved as 0 empties the rule.
TEST_F(RunSettingsTest, EntriesConfigHasStandAndMissingOnesTakeTheRunDefaults) {
  // The window saved the rule off and two categories; the others are not in the file.
  const auto settings = Settings(WithLocation(dir_ / "out"),
                                 "[保存设置]\n保存到子文件夹=0\n[下载设置]\n主图=1\nSKU图=0\n");
  ASSERT_TRUE(settings) << error_;
  EXPECT_TRUE(settings->mainPictures);
  EXPECT_FALSE(settings->skuPictures);
  EXPECT_TRUE(settings->detailPictures && settings->mainVideo && settings->specParameters);
  EXPECT_EQ(settings->subfolderRule, "");
  // A rule in the file stands; a switch missing from it is on.
  const auto ruled = Settings(WithLocation(dir_ / "out"), "[保存设置]\n子文件夹名称={title}\n");
  ASSERT_TRUE(ruled) << error_;
  EXPECT_EQ(ruled->subfolderRule, "{title}");
}

// The command line replaces both the file and the defaults. The file's location /nowhere is never
// used, the given array sets all five boxes, and the given rule stands although the switch was
// saved off.
TEST_F(RunSettingsTest, TheCommandLineOverridesBoth) {
  CollectOptions options = WithLocation(dir_ / "given");
  options.categories = std::array<bool, 5>{false, false, false, false, true};
  options.subfolderRule = "{id}_{title}";
  const auto settings =
      Settings(options, "[保存设置]\n保存路径=/nowhere\n保存到子文件夹=0\n[下载设置]\n主图=1\n");
  ASSERT_TRUE(settings) << error_;
  EXPECT_EQ(settings->saveLocation, dir_ / "given");
  EXPECT_EQ(settings->subfolderRule, "{id}_{title}");
  EXPECT_FALSE(settings->mainPictures);
  EXPECT_TRUE(settings->specParameters);
}

// Missing parents are created too, and checking that the location is writable leaves the folder
// empty.
TEST_F(RunSettingsTest, TheSaveLocationIsMadeWithItsParents) {
  const auto settings = Settings(WithLocation(dir_ / "a/b/c"));
  ASSERT_TRUE(settings) << error_;
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "a/b/c"));
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "a/b/c")) << "the write check leaves nothing";
}

// Each failure is one line containing the location. Where a file is in the way it also carries Not
// a directory. The /proc row checks only the path, as the empty reason matches any text. No
// location at all names --save-location.
TEST_F(RunSettingsTest, AnUnusableSaveLocationNamesThePathAndTheReason) {
  std::ofstream(dir_ / "file") << "x";
  const struct {
    std::string location;
    std::string reason;
  } cases[] = {
      {dir_ / "file", "Not a directory"},
      {dir_ / "file/sub", "Not a directory"},
      {"/proc/trawlbox-test/out", ""},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Settings(WithLocation(c.location))) << c.location;
    EXPECT_NE(error_.find(c.location), std::string::npos) << error_;
    EXPECT_NE(error_.find(c.reason), std::string::npos) << error_;
    EXPECT_EQ(error_.find('\n'), std::string::npos) << error_;
  }
  EXPECT_FALSE(Settings(CollectOptions{}));
  EXPECT_NE(error_.find("--save-location"), std::string::npos) << error_;
}

// With more than one address, an empty, shop-only or fixed rule is refused with a hint naming
// --subfolder-rule={id}; {id} and {shopName}_{title} pass.
TEST_F(RunSettingsTest, SeveralProductsNeedARuleThatTellsThemApart) {
  CollectOptions options = WithLocation(dir_ / "out");
  options.addresses = {"https://x/1", "https://x/2"};
  for (const char* rule : {"", "{shopName}", "fixed"}) {
    options.subfolderRule = rule;
    EXPECT_FALSE(Settings(options)) << rule;
    EXPECT_NE(error_.find("--subfolder-rule={id}"), std::string::npos) << error_;
  }
  for (const char* rule : {"{id}", "{shopName}_{title}"}) {
    options.subfolderRule = rule;
    EXPECT_TRUE(Settings(options)) << rule << ": " << error_;
  }
  // One page, or comments (which go into their product's folder), need none.
  options.subfolderRule = "";
  options.kind = CollectKind::Comments;
  EXPECT_TRUE(Settings(options)) << error_;
  options.kind = CollectKind::Product;
  options.addresses = {"https://x/1"};
  EXPECT_TRUE(Settings(options)) << error_;
}

// --view-everything is a bare switch; giving it a value makes the line unusable.
TEST(CollectOptionsTest, ViewEverythingIsOffUnlessGiven) {
  EXPECT_FALSE(Parse({"--collect=product", "a"}).collect->viewEverything);
  EXPECT_TRUE(Parse({"--collect=product", "a", "--view-everything"}).collect->viewEverything);
  EXPECT_FALSE(Parse({"--collect=product", "a", "--view-everything=no"}).collect.has_value());
}

// --help wins even over a bad --collect kind. The usage must mention every option, SIGINT, the
// exit status section and xvfb-run.
TEST(CollectOptionsTest, HelpWinsAndTheUsageNamesEveryOption) {
  EXPECT_TRUE(Parse({"--collect=bad", "--help"}).help);
  const std::string usage = ProgramUsage();
  for (const char* option : {"--collect=product",
                             "--collect=comments",
                             "--from=",
                             "--save-location=",
                             "--subfolder-rule=",
                             "--categories=",
                             "--originals",
                             "--write-json",
                             "--timeout=",
                             "--jobs=",
                             "--archive=",
                             "--report=",
                             "SIGINT",
                             "--initialUri=",
                             "--noinitialnavigation",
                             "--userdatafolder=",
                             "--appid=",
                             "--creationmode=",
                             "--help",
                             "--shard=K/N",
                             "--delay=MIN-MAX",
                             "--wait-for-person=",
                             "-q, --quiet",
                             "-v, --verbose",
                             "--version",
                             "Exit status:",
                             "xvfb-run",
                             "--view-everything"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

// Every field of CollectOptions is set by a row of the option table or listed as no option
// with its reason: the fields the rows and the list name, told apart by their place in one
// object, are as many as the struct has.
TEST(CollectOptionsTest, EveryFieldHasAnOptionOrAReason) {
  CollectOptions probe;
  // Fields are told apart by address, so every address a row gives must lie inside this one
  // object.
  const auto* begin = reinterpret_cast<const char*>(&probe);
  std::set<const void*> named;
  for (const OptionSpec& spec : ProgramOptions()) {
    // Rows with no field set nothing in CollectOptions and are skipped.
    if (spec.target.field == nullptr) continue;
    const void* field = spec.target.field(probe);
    EXPECT_GE(static_cast<const char*>(field), begin) << spec.name;
    EXPECT_LT(static_cast<const char*>(field), begin + sizeof(probe)) << spec.name;
    named.insert(field);
  }
  std::set<const void*> without;
  // A field listed as having no option must carry a reason and must not also be set by a row.
  for (const FieldWithoutOption& field : FieldsWithoutOption()) {
    EXPECT_FALSE(field.reason.empty());
    EXPECT_FALSE(named.contains(field.field(probe))) << field.reason << ": it has an option";
    without.insert(field.field(probe));
  }
  // Distinct addresses count distinct fields, so the sum matches the field count only when every
  // field is covered exactly once.
  EXPECT_EQ(named.size() + without.size(), kAggregateFieldCount<CollectOptions>)
      << "CollectOptions has " << kAggregateFieldCount<CollectOptions> << " fields; the option "
      << "table's rows set " << named.size() << " and " << without.size()
      << " are listed as no option: give the new field a row (or list it with its reason)";
}

// The field count behind the test above, on fields of the kinds CollectOptions has.
struct CountedFields {
  std::optional<std::string> text;
  std::optional<std::array<bool, 5>> boxes;
  std::vector<std::string> list;
  PageDelayRange range;  // an aggregate itself: one field
  Verbosity verbosity = Verbosity::Normal;
};
// An optional, a vector, a nested aggregate and a defaulted enum each count as one field, five in
// all.
static_assert(kAggregateFieldCount<CountedFields> == 5);

// A row's default is what CollectOptions starts with: a default value read by the row leaves
// a fresh CollectOptions as it was, and the help names it; an option without a value sets
// what is off by default.
TEST(CollectOptionsTest, EachRowsDefaultIsTheFieldsStart) {
  for (const OptionSpec& spec : ProgramOptions()) {
    if (spec.target.field == nullptr) continue;
    SCOPED_TRACE(std::string(spec.name));
    // Each row with a field names exactly one of a default value or a description of where its
    // default comes from.
    EXPECT_NE(spec.unset.value.empty(), spec.unset.source.empty());
    ParseState state;
    // A default value applied to a fresh ParseState must give no error and leave the options equal
    // to a fresh CollectOptions. The help text, with newlines turned into spaces, must contain
    // default followed by that value.
    if (!spec.unset.value.empty()) {
      EXPECT_EQ(spec.target.apply(spec.unset.value, state), "");
      EXPECT_TRUE(state.options == CollectOptions{});
      std::string help(spec.help);
      std::replace(help.begin(), help.end(), '\n', ' ');
      EXPECT_NE(help.find("default " + std::string(spec.unset.value)), std::string::npos);
    } else if (spec.value.empty()) {
      EXPECT_EQ(spec.target.apply("", state), "");
      EXPECT_FALSE(state.options == CollectOptions{});
    }
  }
}

// README.md's list of options is the one the table makes (`TRAWLBOX_UPDATE_README=1` with
// this test writes it there).
TEST(CollectOptionsTest, TheReadmeListsTheOptionTable) {
  // TRAWLBOX_SOURCE_DIR locates README.md in the source tree.
  const std::filesystem::path path = std::filesystem::path(TRAWLBOX_SOURCE_DIR) / "README.md";
  std::ifstream in(path);
  std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::string begin = "<!-- options: made by OptionsMarkdown() from the option table";
  const std::string end = "<!-- end of options -->";
  const std::size_t from = readme.find(begin);
  const std::size_t to = readme.find(end);
  ASSERT_NE(from, std::string::npos) << "README.md has no list of options";
  ASSERT_NE(to, std::string::npos);
  // The list starts on the line after the begin marker, so the marker line itself is kept as it
  // is.
  const std::size_t listStart = readme.find('\n', from) + 1;
  const std::string expected = OptionsMarkdown();
  // With TRAWLBOX_UPDATE_README set, the section is rewritten instead of compared, and the test
  // passes.
  if (std::getenv("TRAWLBOX_UPDATE_README") != nullptr) {
    readme.replace(listStart, to - listStart, expected);
    std::ofstream(path) << readme;
    return;
  }
  // The text between the marker line and the end marker must match OptionsMarkdown() exactly.
  EXPECT_EQ(readme.substr(listStart, to - listStart), expected)
      << "README.md's list of options differs from the option table; rerun this test with "
         "TRAWLBOX_UPDATE_README=1 to write it";
}

}  // namespace
}  // namespace trawlbox
