#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "capture/CollectOptions.h"

namespace trawlbox {
namespace {

const std::map<std::string, std::string> kFiles = {
    {"list.txt", "# products\nhttps://a/1\n\n  https://b/2  \r\n#https://skip\nhttps://c/3"},
    {"empty.txt", "\n# nothing\n"},
};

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
        return argument.starts_with("-userdatafolder=") || argument.starts_with("--initialUri=");
      });
}

TEST(CollectOptionsTest, WindowModeWithoutCollect) {
  const auto parsed = Parse({"--initialUri=https://x", "--userdatafolder=/d", "whatever"});
  EXPECT_FALSE(parsed.collect);
  EXPECT_TRUE(parsed.error.empty());
  EXPECT_FALSE(parsed.help);
  EXPECT_TRUE(parsed.ignored.empty());
}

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
}

TEST(CollectOptionsTest, BlankArgumentsAreNoAddresses) {
  const auto parsed = Parse({"--collect=product", "", "https://x/1", " \t"});
  ASSERT_TRUE(parsed.collect) << parsed.error;
  EXPECT_EQ(parsed.collect->addresses, std::vector<std::string>{"https://x/1"});
  EXPECT_FALSE(Parse({"--collect=product", ""}).collect);
}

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

struct ErrorCase {
  const char* name;
  std::vector<std::string> arguments;
};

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
    {"originals_takes_no_value", {"--collect=product", "--originals=0", "https://x"}},
    {"shard_index_too_big", {"--collect=product", "--shard=3/3", "https://x"}},
    {"shard_of_nothing", {"--collect=product", "--shard=0/0", "https://x"}},
    {"shard_garbage", {"--collect=product", "--shard=half", "https://x"}},
    {"shard_empty", {"--collect=product", "--shard=", "https://x"}},
    {"delay_reversed", {"--collect=product", "--delay=3-1", "https://x"}},
    {"delay_word", {"--collect=product", "--delay=slow", "https://x"}},
    {"negative_wait_for_person", {"--collect=product", "--wait-for-person=-1", "https://x"}},
    {"word_wait_for_person", {"--collect=product", "--wait-for-person=long", "https://x"}},
};

class CollectErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CollectErrorTest, IsUnusable) {
  const auto parsed = Parse(GetParam().arguments);
  EXPECT_FALSE(parsed.collect);
  EXPECT_FALSE(parsed.error.empty());
}

INSTANTIATE_TEST_SUITE_P(Arguments, CollectErrorTest, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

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

TEST(CollectOptionsTest, DelayIsOneTimeOrARange) {
  EXPECT_EQ(Parse({"--collect=product", "a"}).collect->delay, (PageDelayRange{0, 0}));
  EXPECT_EQ(Parse({"--collect=product", "a", "--delay=2"}).collect->delay, (PageDelayRange{2, 2}));
  EXPECT_EQ(Parse({"--collect=product", "a", "--delay=0.5-3"}).collect->delay,
            (PageDelayRange{0.5, 3}));
}

TEST(CollectOptionsTest, WaitForPersonDefaultsToTenMinutesAndMayBeZero) {
  EXPECT_EQ(Parse({"--collect=product", "a"}).collect->waitForPersonSeconds, 600);
  EXPECT_EQ(Parse({"--collect=product", "a", "--wait-for-person=0"}).collect->waitForPersonSeconds,
            0);
  EXPECT_EQ(Parse({"--collect=product", "a", "--wait-for-person=90"}).collect->waitForPersonSeconds,
            90);
}

TEST(CollectOptionsTest, ViewEverythingIsOffUnlessGiven) {
  EXPECT_FALSE(Parse({"--collect=product", "a"}).collect->viewEverything);
  EXPECT_TRUE(Parse({"--collect=product", "a", "--view-everything"}).collect->viewEverything);
  EXPECT_FALSE(Parse({"--collect=product", "a", "--view-everything=no"}).collect.has_value());
}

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
                             "--view-everything"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace trawlbox
