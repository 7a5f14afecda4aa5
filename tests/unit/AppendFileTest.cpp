#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "capture/collect/AppendFile.h"
#include "capture/collect/CollectArchive.h"
#include "capture/collect/CollectReport.h"
#include "tests/unit/TestSupport.h"

namespace trawlbox {
namespace {

using test::TempDir;

// A disk that fills up once: the next write stores half of its bytes, every later write
// goes through.
int g_shortWritesLeft = 0;
ssize_t FullDiskOnce(int fd, const void* bytes, std::size_t size) {
  if (g_shortWritesLeft > 0) {
    --g_shortWritesLeft;
    return ::write(fd, bytes, size / 2);
  }
  return ::write(fd, bytes, size);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the file ends with a whole line";
  return lines;
}

TEST(AppendFileTest, AShortWriteLeavesTheArchiveAndTheReportWholeLinesOnly) {
  TempDir dir;
  std::string error;
  auto archive = CollectArchive::Open(dir / "archive.txt", error, &FullDiskOnce);
  auto report = CollectReport::Open(dir / "report.jsonl", error, &FullDiskOnce);
  ASSERT_TRUE(archive && report) << error;
  PageOutcome page;
  page.address = "https://item.jd.com/1.html";

  g_shortWritesLeft = 1;
  EXPECT_FALSE(archive->AddProduct(ShopSite::JD, "1", page.address));
  g_shortWritesLeft = 1;
  EXPECT_FALSE(report->Add(page));
  EXPECT_TRUE(archive->AddProduct(ShopSite::JD, "2", "https://item.jd.com/2.html"));
  page.address = "https://item.jd.com/2.html";
  EXPECT_TRUE(report->Add(page));

  EXPECT_EQ(test::ReadFileBytes(dir / "archive.txt"), "jd 2 https://item.jd.com/2.html\n");
  auto again = CollectArchive::Open(dir / "archive.txt", error);
  ASSERT_TRUE(again) << error;
  EXPECT_FALSE(again->HasProduct(ShopSite::JD, "1")) << "the cut line was never added";
  EXPECT_TRUE(again->HasProduct(ShopSite::JD, "2"));
  const std::vector<std::string> lines = Lines(test::ReadFileBytes(dir / "report.jsonl"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(lines[0])["address"], "https://item.jd.com/2.html");
}

// Lines whose flush to the disk waits for a later one (a run's skipped pages) are whole or
// absent as well, and are in the file as soon as they were added.
TEST(AppendFileTest, LinesFlushedLaterAreWholeLinesToo) {
  TempDir dir;
  const std::string path = dir / "report.jsonl";
  std::string error;
  auto file = AppendFile::Open(path, error, nullptr, &FullDiskOnce);
  ASSERT_TRUE(file) << error;
  g_shortWritesLeft = 1;
  EXPECT_FALSE(file->AppendLine("{\"address\":\"cut\"}", AppendFile::LineSync::Later));
  EXPECT_TRUE(file->AppendLine("{\"address\":\"a\"}", AppendFile::LineSync::Later));
  EXPECT_TRUE(file->AppendLine("{\"address\":\"b\"}", AppendFile::LineSync::Later));
  EXPECT_EQ(test::ReadFileBytes(path), "{\"address\":\"a\"}\n{\"address\":\"b\"}\n");
  EXPECT_TRUE(file->Sync());
  EXPECT_TRUE(file->AppendLine("{\"address\":\"c\"}"));
  EXPECT_EQ(Lines(test::ReadFileBytes(path)).size(), 3u);
}

TEST(AppendFileTest, OpeningCutsOffAnUnfinishedLastLine) {
  TempDir dir;
  const std::string path = dir / "report.jsonl";
  // The fragment is longer than one piece of the backwards read from the file's end.
  const std::string earlier = "{\"address\":\"a\"}\n";
  test::WriteFileBytes(path, earlier + "{\"address\":\"" + std::string(10000, 'x'));
  std::string error;
  auto file = AppendFile::Open(path, error);
  ASSERT_TRUE(file) << error;
  ASSERT_TRUE(file->AppendLine("{\"address\":\"b\"}"));
  EXPECT_EQ(test::ReadFileBytes(path), earlier + "{\"address\":\"b\"}\n");
}

}  // namespace
}  // namespace trawlbox
