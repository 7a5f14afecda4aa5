/*
 * Checks ParseCommandLine, which turns the argument list, program path included, into
 * StartupOptions, and IsStartupOption, which tells whether a single argument is one of its
 * options. Each table row lists the arguments after the program path and a function that edits
 * default options into the expected ones, so a row with no function expects the defaults. The rows
 * pin the matching rules: one or two leading dashes, a keyword matched as a case-insensitive
 * prefix, a value taken after the first "=", later arguments overriding earlier ones, and unknown
 * words ignored.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/logic/StartupOptions.h"

namespace trawlbox {
namespace {

// Passed first in every row; it does not begin with "-", so it is never read as an option.
constexpr const char* kProgram = "/opt/trawlbox/trawlbox";

struct ParseCase {
  const char* name;
  std::vector<std::string> arguments;           // after the program path
  std::function<void(StartupOptions&)> expect;  // changes to the defaults
};

// Test names and failure reports show the case by its name.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

// Starts from default-constructed options, so each row states only what differs from the defaults;
// a null expect means no changes.
StartupOptions Expected(const ParseCase& c) {
  StartupOptions options;
  if (c.expect) c.expect(options);
  return options;
}

class ParseCommandLineTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTable, GivesTheOptions) {
  const ParseCase& c = GetParam();
  std::vector<std::string> arguments{kProgram};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  // The program path is added in front here, so every row's arguments go through the same
  // first-argument handling as a real start.
  const StartupOptions parsed = ParseCommandLine(arguments);
  const StartupOptions expected = Expected(c);
  // The field checks name the field that differs when a row fails; the == check afterwards also
  // covers any field they leave out.
  EXPECT_EQ(parsed.appId, expected.appId);
  EXPECT_EQ(parsed.initialUri, expected.initialUri);
  EXPECT_EQ(parsed.userDataFolder, expected.userDataFolder);
  EXPECT_EQ(parsed.creationMode, expected.creationMode);
  EXPECT_TRUE(parsed == expected);
}

using O = StartupOptions;
// Traces: "---noinitialnavigation" loses at most two dashes and leaves "-noinitialnavigation",
// which no keyword begins with; "--appid" fails because the keyword includes its "=";
// "--creationmode=VisualWinCompXYZ" still picks VisualWinComp because the value is also matched as
// a prefix.
const ParseCase kCases[] = {
    {"NoArgumentsKeepsTheDefaults", {}, nullptr},
    // The DPI keywords are options that set nothing: the desktop scales the windows.
    {"DpiKeywordsChangeNothing",
     {"-DPIUNAWARE", "--dpisystemaware", "--dpipermonitoraware", "--dpipermonitorawarev2"},
     nullptr},
    // Dashes: one or two, case-insensitive, prefix match.
    {"SingleDashUpperCase", {"-APPID=x"}, [](O& o) { o.appId = "x"; }},
    {"DoubleDash", {"--appid=x"}, [](O& o) { o.appId = "x"; }},
    {"TrailingTextStillMatchesThePrefix",
     {"-noinitialnavigationX"},
     [](O& o) { o.initialUri = "none"; }},
    {"WithoutDashNothingHappens", {"noinitialnavigation"}, nullptr},
    {"ThreeDashesLeaveADashInTheOption", {"---noinitialnavigation"}, nullptr},
    {"ABareDashIsAnEmptyOption", {"-"}, nullptr},
    {"TwoBareDashesAreAnEmptyOption", {"--"}, nullptr},
    {"ShorterThanTheKeywordDoesNotMatch", {"--noinitialnavigatio"}, nullptr},
    // Values.
    {"InitialUriTakesEverythingAfterTheFirstEquals",
     {"--initialUri=a=b"},
     [](O& o) { o.initialUri = "a=b"; }},
    {"InitialUriKeywordIgnoresCase",
     {"-INITIALURI=https://x.example/"},
     [](O& o) { o.initialUri = "https://x.example/"; }},
    {"NoInitialNavigation", {"--noinitialnavigation"}, [](O& o) { o.initialUri = "none"; }},
    {"NoInitialNavigationThenAnAddressOpensTheAddress",
     {"--noinitialnavigation", "--initialUri=x"},
     [](O& o) { o.initialUri = "x"; }},
    {"AnAddressThenNoInitialNavigationOpensNothing",
     {"--initialUri=x", "--noinitialnavigation"},
     [](O& o) { o.initialUri = "none"; }},
    {"EmptyAppIdIsTaken", {"--appid="}, [](O& o) { o.appId = ""; }},
    {"AppIdWithoutEqualsIsNoKeyword", {"--appid"}, nullptr},
    {"AppId", {"-AppId=Com.Example.Trawl"}, [](O& o) { o.appId = "Com.Example.Trawl"; }},
    {"UserDataFolderKeepsSpacesAndCase",
     {"--userdatafolder=/tmp/My Data"},
     [](O& o) { o.userDataFolder = "/tmp/My Data"; }},
    {"EmptyInitialUriIsTaken",
     {"--initialUri=x", "--initialUri="},
     [](O& o) { o.initialUri = ""; }},
    // Creation modes: case-insensitive prefix of the value, unknown words change nothing.
    {"CreationModeTargetDComp",
     {"--creationmode=TargetDComp"},
     [](O& o) { o.creationMode = CreationMode::TargetDComp; }},
    {"CreationModeVisualDComp",
     {"--creationmode=visualdcomp"},
     [](O& o) { o.creationMode = CreationMode::VisualDComp; }},
    {"CreationModeVisualWinCompWithSuffix",
     {"--creationmode=VisualWinCompXYZ"},
     [](O& o) { o.creationMode = CreationMode::VisualWinComp; }},
    {"CreationModeUnknownKeepsWindowed", {"--creationmode=other"}, nullptr},
    {"CreationModeUnknownKeepsAnEarlierMode",
     {"--creationmode=targetdcomp", "--creationmode=other"},
     [](O& o) { o.creationMode = CreationMode::TargetDComp; }},
    {"CreationModeBackToWindowed",
     {"--creationmode=targetdcomp", "--creationmode=WINDOWED"},
     [](O& o) { o.creationMode = CreationMode::Windowed; }},
    // Anything else is ignored.
    {"RestoreArgumentIsIgnored", {"--restore"}, nullptr},
    {"UnknownOptionIsIgnored", {"--frobnicate=1", "plain-word"}, nullptr},
    {"AllTogether",
     {"--dpisystemaware", "--appid=A", "--initialUri=B", "--userdatafolder=C",
      "--creationmode=visualdcomp"},
     [](O& o) {
       o.appId = "A";
       o.initialUri = "B";
       o.userDataFolder = "C";
       o.creationMode = CreationMode::VisualDComp;
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParseCommandLineTable, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The default creation mode is checked by its integer value, so renumbering the enum fails this
// test.
TEST(ParseCommandLine, DefaultsAreTheDocumentedOnes) {
  const StartupOptions options = ParseCommandLine({kProgram});
  EXPECT_EQ(options.appId, "io.github.trawlbox.Trawlbox");
  EXPECT_EQ(options.initialUri, "");
  EXPECT_EQ(options.userDataFolder, "");
  EXPECT_EQ(static_cast<int>(options.creationMode), 3000);
}

TEST(ParseCommandLine, TheFirstArgumentIsParsedLikeAnyOther) {
  // The program path comes first; when it begins with "-" it is an option like the others.
  EXPECT_EQ(ParseCommandLine({"--initialUri=x"}).initialUri, "x");
  // An argument equal to the program path changes nothing.
  EXPECT_TRUE(ParseCommandLine({kProgram, kProgram}) == StartupOptions{});
  // An empty list is fine too.
  EXPECT_TRUE(ParseCommandLine({}) == StartupOptions{});
}

}  // namespace
}  // namespace trawlbox

namespace trawlbox {
namespace {

// The unattended mode accepts exactly the arguments the window's parser takes beside its own.
TEST(IsStartupOptionTest, TellsTheArgumentsTheParserTakes) {
  // Acceptance goes by keyword alone: "--creationmode=other" and "-DPIUNAWAREX" are accepted even
  // though they change no option.
  for (const char* argument : {"--dpiunaware", "-DPIUNAWAREX", "--initialUri=a=b",
                               "--appid=", "--creationmode=other", "-noinitialnavigation"}) {
    EXPECT_TRUE(IsStartupOption(argument)) << argument;
  }
  // Refused are words without a dash, options the parser ignores such as "--restore", bare dashes
  // and plain addresses.
  for (const char* argument :
       {"dpiunaware", "--restore", "--save-location=/x", "-", "--", "https://item.taobao.com/"}) {
    EXPECT_FALSE(IsStartupOption(argument)) << argument;
  }
}

}  // namespace
}  // namespace trawlbox
