/*
 * Checks the capture-folder helpers through gtest. ValidateSaveSettings reads a save location, a
 * subfolder switch and a rule from fake panel controls, and either returns settings or shows
 * exactly one message. BuildFolderName fills a rule's {id}, {title} and {shopName} placeholders
 * and then replaces forbidden characters with underscores. PrepareProductFolder and
 * CreateCaptureFolder turn validated settings and a product record into a folder on disk. Each
 * test works in its own TempDir, and RecordingMessages keeps every message shown, so tests compare
 * the whole list rather than just the last message.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>

#include "base/PathNames.h"
#include "capture/CaptureFolder.h"
#include "tests/unit/TestSupport.h"

namespace trawlbox {
namespace {

using test::FakeControls;
using test::RecordingMessages;
using test::TempDir;

struct ValidationCase {
  const char* name;
  std::string saveLocation;  // "$" stands for a fresh temporary directory
  // Whether the subfolder switch is on; when it is off, the test also requires that the rule
  // control is never read.
  bool subfolder;
  std::string rule;
  Message expectedMessage;  // empty text: accepted
  // The rule the accepted settings carry: empty whenever the switch is off, even if a rule was
  // typed.
  std::string expectedRule;
};

// Rows are grouped by the check that refuses them. The location and the rule forbid different
// sets: a colon passes in a location but not in a rule. Among the accepted rows,
// missing_location_created shows that a missing last folder is made. The refused rows
// missing_parent, location_is_a_file, a 5000-character location and an embedded NUL all end at the
// same not-exists warning.
const ValidationCase kValidationCases[] = {
    {"empty_location", "", false, "", {"请先选择保存位置", "提示", MessageIcon::Warning}, ""},
    {"star_in_location",
     "$/a*b",
     false,
     "",
     {"保存位置不能有*?\"<>|这些字符", "提示", MessageIcon::Error},
     ""},
    {"quote_in_location",
     "$/a\"b",
     false,
     "",
     {"保存位置不能有*?\"<>|这些字符", "提示", MessageIcon::Error},
     ""},
    {"pipe_in_location",
     "$/a|b",
     false,
     "",
     {"保存位置不能有*?\"<>|这些字符", "提示", MessageIcon::Error},
     ""},
    {"colon_allowed_in_location", "$/a:b", false, "", {}, ""},
    {"empty_rule", "$", true, "", {"请先设置标题文件夹", "提示", MessageIcon::Information}, ""},
    {"slash_in_rule",
     "$",
     true,
     "{id}/{title}",
     {"标题文件夹不能有\\/:*?\"<>|这些字符", "提示", MessageIcon::Error},
     ""},
    {"colon_in_rule",
     "$",
     true,
     "a:b",
     {"标题文件夹不能有\\/:*?\"<>|这些字符", "提示", MessageIcon::Error},
     ""},
    // Values the settings file cannot keep on one line are refused before anything is made.
    {"line_feed_in_location",
     "$/new\nfolder",
     false,
     "",
     {"保存位置不能有换行符，首尾也不能是空白", "提示", MessageIcon::Error},
     ""},
    {"carriage_return_in_location",
     "$/new\r",
     false,
     "",
     {"保存位置不能有换行符，首尾也不能是空白", "提示", MessageIcon::Error},
     ""},
    {"blank_ending_location",
     "$/new ",
     false,
     "",
     {"保存位置不能有换行符，首尾也不能是空白", "提示", MessageIcon::Error},
     ""},
    {"line_feed_in_rule",
     "$",
     true,
     "{id}\n{title}",
     {"标题文件夹不能有换行符，首尾也不能是空白", "提示", MessageIcon::Error},
     ""},
    {"rule_ignored_when_switch_off", "$", false, "a/b*", {}, ""},
    {"rule_in_force", "$", true, "{id}_{title}", {}, "{id}_{title}"},
    {"missing_location_created", "$/new", false, "", {}, ""},
    {"missing_parent", "$/no/such", false, "", {"文件夹不存在", "提示", MessageIcon::Warning}, ""},
    {"location_is_a_file", "$/file", false, "", {"文件夹不存在", "提示", MessageIcon::Warning}, ""},
    {"very_long_location",
     "$/" + std::string(5000, 'x'),
     false,
     "",
     {"文件夹不存在", "提示", MessageIcon::Warning},
     ""},
    {"nul_in_location",
     std::string("$/a\0b", 5),
     false,
     "",
     {"文件夹不存在", "提示", MessageIcon::Warning},
     ""},
};

// Test names and failure reports show the case by its name.
void PrintTo(const ValidationCase& c, std::ostream* os) { *os << c.name; }

// Runs once per row of kValidationCases; the fixture adds nothing beyond the parameter.
class ValidateSaveSettingsTest : public testing::TestWithParam<ValidationCase> {};

TEST_P(ValidateSaveSettingsTest, RefusesWithOneMessageOrAccepts) {
  const ValidationCase& c = GetParam();
  // A fresh directory per case, with a regular file named file inside, so location_is_a_file has
  // something to point at.
  TempDir dir;
  test::WriteFileBytes(dir / "file", "x");
  FakeControls controls;
  controls.saveLocation = c.saveLocation;
  // Only a leading $ is swapped for the temp path, so $/a*b becomes <tmp>/a*b; the empty_location
  // row has no $ and stays empty.
  if (controls.saveLocation.starts_with("$")) controls.saveLocation.replace(0, 1, dir.Path());
  controls.subfolder = c.subfolder;
  controls.rule = c.rule;
  RecordingMessages messages;

  const auto settings = ValidateSaveSettings(controls, messages);

  // Accepted: settings come back, nothing is shown, the location is kept exactly as typed and now
  // exists as a directory.
  if (c.expectedMessage.text.empty()) {
    ASSERT_TRUE(settings);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(settings->saveLocation, controls.saveLocation);
    EXPECT_EQ(settings->subfolderRule, c.expectedRule);
    EXPECT_TRUE(IsDirectory(controls.saveLocation));
  } else {
    // Refused: the one expected message must be the only one shown, and no folder named new may
    // have appeared in the temp directory.
    EXPECT_FALSE(settings);
    EXPECT_EQ(messages.shown, std::vector<Message>{c.expectedMessage});
    EXPECT_FALSE(std::filesystem::exists(dir / "new")) << "nothing is made for a refused value";
  }
  // Checked for every row with the switch off, whether accepted or refused: the rule control must
  // not even be read.
  if (!c.subfolder) {
    EXPECT_EQ(controls.ruleReads, 0) << "the rule is not looked at while the switch is off";
  }
}

// Names each instance after its row, so a failure reads as
// Panels/ValidateSaveSettingsTest.RefusesWithOneMessageOrAccepts/empty_location.
INSTANTIATE_TEST_SUITE_P(Panels, ValidateSaveSettingsTest, testing::ValuesIn(kValidationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One BuildFolderName row: a rule, the three values its placeholders take, and the folder name
// expected.
struct NameCase {
  const char* name;
  const char* rule;
  const char* itemId;
  const char* title;
  const char* shopName;
  std::string expected;
};

// Rows fix the order of work. Each placeholder is filled once, and text a value brings in is never
// filled again. Only the exact names {id}, {title} and {shopName} count. Values are copied
// literally, even $1 and $&. Then backslash, slash, colon, star, question mark, quote, less,
// greater and pipe each become an underscore. A name of only . or .. has its dots replaced, while
// dots beside other text and multi-byte characters stay whole.
const NameCase kNameCases[] = {
    {"title_with_forbidden", "{title}", "1", "A/B:C", "s", "A_B_C"},
    {"missing_id", "{id}_{title}", "", "T", "s", "_T"},
    {"capital_placeholder_literal", "{ID}-{title}", "1", "T", "s", "{ID}-T"},
    {"title_brings_no_placeholder", "{title}", "1", "x{shopName}y", "店", "x{shopName}y"},
    {"id_brings_no_placeholder", "{id}_{shopName}", "{title}", "T", "店", "{title}_店"},
    {"shop_does_not_bring_back_id", "{shopName}", "1", "T", "{id}", "{id}"},
    {"regex_like_values_literal", "{title}", "1", "$1 & $&", "s", "$1 & $&"},
    {"all_nine_replaced", "{title}", "", "\\/:*?\"<>|", "", "_________"},
    {"all_placeholders_repeated", "{id}{id}{shopName}", "7", "", "S", "77S"},
    {"dot_title", "{title}", "", ".", "", "_"},
    {"dotdot_title", "{title}", "", "..", "", "__"},
    {"dots_with_text_kept", "{title}", "", "..a", "", "..a"},
    {"emoji_whole", "{title}", "", "好物😀", "", "好物😀"},
    {"other_braces_literal", "{x}{title}}", "", "T", "", "{x}T}"},
};

// Test names and failure reports show the case by its name.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class BuildFolderNameTest : public testing::TestWithParam<NameCase> {};

// One call per row; the expected string already shows both the placeholder step and the character
// step.
TEST_P(BuildFolderNameTest, ReplacesPlaceholdersThenForbiddenCharacters) {
  const NameCase& c = GetParam();
  EXPECT_EQ(BuildFolderName(c.rule, c.itemId, c.title, c.shopName), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, BuildFolderNameTest, testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An id made of 2000 copies of {title} must not be filled again. The name must be just the id and
// the title: 14000 + 2000 = 16000 characters, still starting with the literal {title} text.
TEST(BuildFolderNameTest, AnIdOfManyTitlePlaceholdersStaysItsOwnLength) {
  std::string id;
  for (int i = 0; i < 2000; ++i) id += "{title}";
  const std::string title(2000, 't');
  const std::string name = BuildFolderName("{id}{title}", id, title, "");
  EXPECT_EQ(name.size(), id.size() + title.size());
  EXPECT_TRUE(name.starts_with("{title}{title}"));
}

// An embedded NUL in page text is replaced like a forbidden character, so a, NUL, b gives a_b.
TEST(BuildFolderNameTest, NulInPageTextCannotCutThePath) {
  const std::string title = std::string("a") + '\0' + "b";
  EXPECT_EQ(BuildFolderName("{title}", "", title, ""), "a_b");
}

// Parses the JSON text with nlohmann::json and wraps it in a ProductRecord.
ProductRecord Record(const char* json) { return ProductRecord(nlohmann::json::parse(json)); }

// With an empty rule no product folder is made. The path is the save location plus a trailing
// slash, and an empty record raises no message because its title is never asked for.
TEST(PrepareProductFolderTest, WithoutRuleUsesTheSaveLocationAndSkipsTheTitleCheck) {
  TempDir dir;
  RecordingMessages messages;
  const auto path = PrepareProductFolder({dir.Path(), ""}, Record("{}"), messages);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, dir.Path() + "/");
  EXPECT_TRUE(messages.shown.empty());
}

// A rule needs the record's title; without one nothing is made and a warning is shown. With no ret
// field the warning is the generic refresh-the-page text; with a ret field it is that value. Each
// call adds one message, in call order.
TEST(PrepareProductFolderTest, RuleNeedsATitleAndShowsRetInstead) {
  TempDir dir;
  RecordingMessages messages;
  EXPECT_FALSE(PrepareProductFolder({dir.Path(), "{id}"}, Record(R"({"itemId":"1"})"), messages));
  EXPECT_FALSE(PrepareProductFolder(
      {dir.Path(), "{id}"}, Record(R"({"itemId":"1","ret":"FAIL_SYS_USER_VALIDATE"})"), messages));
  EXPECT_EQ(messages.shown,
            (std::vector<Message>{{"未获取到商品信息，请刷新下页面", "提示", MessageIcon::Warning},
                                  {"FAIL_SYS_USER_VALIDATE", "提示", MessageIcon::Warning}}));
  // The folder that {id} would have named, 1, must not exist.
  EXPECT_FALSE(std::filesystem::exists(dir / "1"));
}

// Item 9 under {id}_{title} gives 9_ plus the title with its slash turned into an underscore. A
// second call returns the same path and keeps a file written in between, so an existing folder is
// reused, not recreated or emptied.
TEST(PrepareProductFolderTest, CreatesTheFolderAndReusesItWithItsFiles) {
  TempDir dir;
  RecordingMessages messages;
  const ProductRecord record = Record(R"({"itemId":"9","title":"杯/子","shopName":"店"})");
  const auto first = PrepareProductFolder({dir.Path(), "{id}_{title}"}, record, messages);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, dir.Path() + "/9_杯_子");
  test::WriteFileBytes(*first + "/old.txt", "kept");
  const auto second = PrepareProductFolder({dir.Path(), "{id}_{title}"}, record, messages);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(test::ReadFileBytes(*first + "/old.txt"), "kept");
  EXPECT_TRUE(messages.shown.empty());
}

// A title of .. would name the parent directory; it becomes __, so the created folder stays under
// the save location.
TEST(PrepareProductFolderTest, DotTitleStaysInsideTheSaveLocation) {
  TempDir dir;
  RecordingMessages messages;
  const auto path =
      PrepareProductFolder({dir.Path(), "{title}"}, Record(R"({"title":".."})"), messages);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, dir.Path() + "/__");
  EXPECT_TRUE(IsDirectory(*path));
}

// A regular file already named taken blocks that folder, and a 300-character name fails too. Each
// call shows one message; the first names the full path joined with a slash.
TEST(CreateCaptureFolderTest, FailureNamesThePath) {
  TempDir dir;
  test::WriteFileBytes(dir / "taken", "x");
  RecordingMessages messages;
  EXPECT_FALSE(CreateCaptureFolder(dir.Path(), "taken", messages));
  EXPECT_FALSE(CreateCaptureFolder(dir.Path(), std::string(300, 'n'), messages));
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0],
            (Message{dir.Path() + "/taken 文件夹创建失败！", "提示", MessageIcon::Error}));
}

// The location and name are joined with a slash without trimming, so a trailing / gives a doubled
// slash that still resolves to the same directory.
TEST(CreateCaptureFolderTest, SaveLocationEndingWithSeparatorGetsASecondOne) {
  TempDir dir;
  RecordingMessages messages;
  const auto path = CreateCaptureFolder(dir.Path() + "/", "p", messages);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, dir.Path() + "//p");
  EXPECT_TRUE(IsDirectory(dir / "p"));
}

}  // namespace
}  // namespace trawlbox
