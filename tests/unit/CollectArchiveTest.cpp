/*
 * Checks CollectArchive, a text file of what earlier runs collected. A product line holds a site
 * name, an id (or - when there is none) and the address; a comment-page line holds only an
 * address. Open reads every complete line and drops a final line that has no line ending, and the
 * Add calls append lines that a later Open reads back.
 */
#include <gtest/gtest.h>

#include "capture/collect/CollectArchive.h"
#include "tests/unit/TestSupport.h"

namespace trawlbox {
namespace {

using test::TempDir;

TEST(CollectArchiveTest, ReadsWhatEarlierRunsAddedAndCutsOffALineCutShort) {
  TempDir dir;
  const std::string path = dir / "archive.txt";
  // The last line has no newline, as if a run stopped mid-write; the third ends with \r\n and must
  // still be read.
  test::WriteFileBytes(path,
                       "taobao 680123456789 https://item.taobao.com/item.htm?id=680123456789\n"
                       "https://item.taobao.com/comments.htm?page=2\n"
                       "jd - https://item.jd.com/no-id.html\r\n"
                       "pinduoduo 42 https://mobile.yangkeduo.com/goods.html?goods_id=4");
  std::string error;
  auto archive = CollectArchive::Open(path, error);
  ASSERT_TRUE(archive) << error;
  EXPECT_TRUE(archive->HasProduct(ShopSite::Taobao, "680123456789"));
  EXPECT_FALSE(archive->HasProduct(ShopSite::Tmall, "680123456789")) << "another shop's id";
  EXPECT_TRUE(archive->HasProductAddress("https://item.taobao.com/item.htm?id=680123456789"));
  EXPECT_TRUE(archive->HasProductAddress("https://item.jd.com/no-id.html"));
  // A product line whose id is - records only its address; an empty id never matches a product.
  EXPECT_FALSE(archive->HasProduct(ShopSite::JD, "")) << "no id names no product";
  EXPECT_TRUE(archive->HasCommentPage("https://item.taobao.com/comments.htm?page=2"));
  // Comment pages and product addresses are kept apart, so an address is found only by the
  // matching kind of query.
  EXPECT_FALSE(archive->HasProductAddress("https://item.taobao.com/comments.htm?page=2"));
  EXPECT_FALSE(archive->HasProduct(ShopSite::Pinduoduo, "42")) << "the line cut short";

  // The id's space and percent sign are stored percent-encoded (%20, %25) so the line still splits
  // into three fields; lookups use the raw id.
  ASSERT_TRUE(archive->AddProduct(ShopSite::Site1688, "7 8%", "https://detail.1688.com/x"));
  ASSERT_TRUE(archive->AddCommentPage("https://c/1"));
  EXPECT_TRUE(archive->HasProduct(ShopSite::Site1688, "7 8%"));
  // Appending first removes the unterminated fragment. The file then ends with the \r\n line and
  // the two new lines, each closed by \n.
  EXPECT_EQ(test::ReadFileBytes(path).substr(test::ReadFileBytes(path).find("no-id.html")),
            "no-id.html\r\n1688 7%208%25 https://detail.1688.com/x\nhttps://c/1\n")
      << "the cut line is gone before the next line starts; the id is encoded";

  // Reopening shows that the appended lines round-trip and that the dropped fragment stays gone.
  auto again = CollectArchive::Open(path, error);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->HasProduct(ShopSite::Site1688, "7 8%"));
  EXPECT_FALSE(again->HasProduct(ShopSite::Pinduoduo, "42")) << "a fragment never becomes a line";
  EXPECT_TRUE(again->HasCommentPage("https://c/1"));
}

// Open returns nothing on failure and fills error with a reason naming the path; a directory given
// as the path fails too.
TEST(CollectArchiveTest, AnArchiveThatCannotBeOpenedSaysWhy) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(CollectArchive::Open(dir / "missing/archive.txt", error));
  EXPECT_NE(error.find("missing/archive.txt"), std::string::npos) << error;
  EXPECT_FALSE(CollectArchive::Open(dir.Path(), error)) << "a folder";
}

}  // namespace
}  // namespace trawlbox
