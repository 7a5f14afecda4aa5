/*
 * Drives the comment-page save through a small wrapper that shows the outcome's message the way a
 * person would see it. It then checks the recorded messages and the bytes written under a
 * temporary folder. Each test builds a ScriptResult from a status, an error text and the script's
 * JSON. It pairs that with SaveSettings holding a base folder and a folder-name pattern. The cases
 * cover the folder layout and body format, how the page value becomes a file name, unusable or
 * empty results, and failures to write the file or make the folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>

#include "capture/CommentCapture.h"
#include "tests/unit/TestSupport.h"

namespace trawlbox {
namespace {

// The comment capture as a person sees it: the message its end brings.
void RunCommentCapture(const ScriptResult& result, const SaveSettings& settings,
                       MessageBoxHost& messages) {
  const CaptureOutcome outcome = SaveCommentPage(result, settings);
  // An outcome with empty message text shows nothing, which is how the broken-JSON case below ends
  // with no message at all.
  if (!outcome.message.text.empty()) messages.Show(outcome.message);
}

using test::ReadFileBytes;
using test::RecordingMessages;
using test::TempDir;

const Message kDone{"采集评论完毕", "提示", MessageIcon::Information};
const Message kNone{"未加载评论", "提示", MessageIcon::Warning};

TEST(CommentCaptureTest, WritesThePageIntoTheCommentFolderOfTheProduct) {
  TempDir dir;
  RecordingMessages messages;
  // Trace: the pattern "{id}_{title}" with itemId 42 names the product folder, and pageNo "2"
  // names the page file. Each comment gets a numbered header, then its own text plus two line
  // feeds, so the first comment, already ending in one, is followed by three.
  RunCommentCapture({0, "", R"({"itemId":"42","title":"杯子","shopName":"店","pageNo":"2",
                        "comments":["好评😀\n","no final line feed"]})"},
                    {dir.Path(), "{id}_{title}"}, messages);
  EXPECT_EQ(messages.shown, std::vector<Message>{kDone});
  EXPECT_EQ(ReadFileBytes(dir / "42_杯子/评论/评论_第2页.txt"),
            "第1条评论：\n好评😀\n\n\n第2条评论：\nno final line feed\n\n");
}

TEST(CommentCaptureTest, SamePageAgainReplacesTheFile) {
  TempDir dir;
  RecordingMessages messages;
  // An empty pattern puts the comment folder straight into the base folder. The second save of
  // page 1 replaces the file rather than appending to it.
  RunCommentCapture({0, "", R"({"pageNo":"1","comments":["a","b"]})"}, {dir.Path(), ""}, messages);
  RunCommentCapture({0, "", R"({"pageNo":"1","comments":["c"]})"}, {dir.Path(), ""}, messages);
  EXPECT_EQ(ReadFileBytes(dir / "评论/评论_第1页.txt"), "第1条评论：\nc\n\n");
}

struct PageCase {
  const char* name;
  const char* json;
  const char* fileName;
};

// Only a non-empty string page names a numbered file. A number, an empty string or no page gives
// the plain file. Slashes and colons become underscores, and a page of only dots becomes
// underscores, so the file stays inside the comment folder.
const PageCase kPageCases[] = {
    {"number", R"({"pageNo":"3","comments":["x"]})", "评论_第3页.txt"},
    {"empty_page", R"({"pageNo":"","comments":["x"]})", "评论.txt"},
    {"numeric_json_page", R"({"pageNo":3,"comments":["x"]})", "评论.txt"},
    {"no_page", R"({"comments":["x"]})", "评论.txt"},
    {"path_in_page", R"({"pageNo":"1/../../x","comments":["x"]})", "评论_第1_.._.._x页.txt"},
    {"dots_page", R"({"pageNo":"..","comments":["x"]})", "评论_第__页.txt"},
    {"colon_page", R"({"pageNo":"a:b","comments":["x"]})", "评论_第a_b页.txt"},
};

// Test names and failure reports show the case by its name.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class CommentPageTest : public testing::TestWithParam<PageCase> {};

TEST_P(CommentPageTest, PageTextNamesTheFileInsideTheCommentFolder) {
  TempDir dir;
  RecordingMessages messages;
  RunCommentCapture({0, "", GetParam().json}, {dir.Path(), ""}, messages);
  EXPECT_EQ(messages.shown, std::vector<Message>{kDone});
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  }
  // Listing every regular file in the whole tree shows that exactly one file was written and that
  // it lies in the comment folder.
  EXPECT_EQ(files, std::vector<std::string>{dir / ("评论/" + std::string(GetParam().fileName))});
}

INSTANTIATE_TEST_SUITE_P(Pages, CommentPageTest, testing::ValuesIn(kPageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommentCaptureTest, UnusableResultsWriteNothing) {
  TempDir dir;
  RecordingMessages messages;
  // "null" and empty text each bring the no-comments warning. Status 5 with text "denied" is shown
  // with the code after 0x, padded with spaces to eight characters. None of the four results
  // creates anything.
  RunCommentCapture({0, "", "null"}, {dir.Path(), ""}, messages);
  RunCommentCapture({0, "", ""}, {dir.Path(), ""}, messages);
  RunCommentCapture({0, "", "{broken"}, {dir.Path(), ""}, messages);  // no message at all
  RunCommentCapture({5, "denied", "{}"}, {dir.Path(), ""}, messages);
  ASSERT_EQ(messages.shown.size(), 3u);
  EXPECT_EQ(messages.shown[0], kNone);
  EXPECT_EQ(messages.shown[1], kNone);
  EXPECT_EQ(messages.shown[2].text, "执行脚本失败: 0x       5 (denied)");
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(CommentCaptureTest, EmptyOrMissingListLeavesAnEmptyFile) {
  // An empty list, a comments value that is not an array, and a top-level array still create an
  // empty page file, yet all three warn that no comments were loaded.
  for (const char* json : {R"({"comments":[]})", R"({"comments":"x"})", R"([1])"}) {
    TempDir dir;
    RecordingMessages messages;
    RunCommentCapture({0, "", json}, {dir.Path(), ""}, messages);
    EXPECT_EQ(messages.shown, std::vector<Message>{kNone}) << json;
    EXPECT_TRUE(std::filesystem::exists(dir / "评论/评论.txt")) << json;
    EXPECT_EQ(ReadFileBytes(dir / "评论/评论.txt"), "") << json;
  }
}

TEST(CommentCaptureTest, UnwritableFileIsReportedNotAnnouncedAsDone) {
  TempDir dir;
  RecordingMessages messages;
  std::filesystem::create_directories(dir / "评论");
  test::WriteFileBytes(dir / "评论/评论.txt", "earlier");
  ::chmod((dir / "评论/评论.txt").c_str(), 0444);
  // The earlier file is read-only, so the save cannot replace it: an error icon stands in for the
  // done message, and the old bytes stay.
  RunCommentCapture({0, "", R"({"comments":["new"]})"}, {dir.Path(), ""}, messages);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Error);
  EXPECT_EQ(ReadFileBytes(dir / "评论/评论.txt"), "earlier");
}

TEST(CommentCaptureTest, FolderFailureStopsBeforeAnyFile) {
  TempDir dir;
  // A plain file named like the product folder makes folder creation fail. The only message names
  // that path, and no page file is attempted.
  test::WriteFileBytes(dir / "1", "a file where the product folder should be");
  RecordingMessages messages;
  RunCommentCapture({0, "", R"({"itemId":"1","comments":["x"]})"}, {dir.Path(), "{id}"}, messages);
  EXPECT_EQ(messages.shown,
            (std::vector<Message>{{dir / "1" + " 文件夹创建失败！", "提示", MessageIcon::Error}}));
}

}  // namespace
}  // namespace trawlbox
