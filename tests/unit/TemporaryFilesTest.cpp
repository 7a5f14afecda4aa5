#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "base/FileWriting.h"
#include "base/TemporaryFiles.h"
#include "tests/unit/TestSupport.h"

namespace trawlbox {
namespace {

using test::TempDir;

TEST(TemporaryFilesTest, ProgramEndRemovesFilesInProgressAndTheyCannotBeCommitted) {
  TempDir dir;
  const std::string target = dir / "主图_1.jpg";
  test::WriteFileBytes(target, "complete older picture");
  int fd = -1;
  TemporaryFileName temp(CreateTemporaryBeside(target, fd));
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "half", 4), 4);
  ::close(fd);
  EXPECT_TRUE(std::filesystem::exists(temp.Path()));

  RemoveRegisteredTemporaryFiles();  // the program ends while the worker writes

  EXPECT_FALSE(std::filesystem::exists(temp.Path()));
  EXPECT_NE(::rename(temp.Path().c_str(), target.c_str()), 0) << "nothing left to rename";
  EXPECT_EQ(test::ReadFileBytes(target), "complete older picture");
}

TEST(TemporaryFilesTest, ReleasedFilesStayAndUnreleasedOnesAreRemoved) {
  TempDir dir;
  std::string kept;
  {
    int fd = -1;
    TemporaryFileName released(CreateTemporaryBeside(dir / "a", fd));
    ::close(fd);
    kept = dir / "a";
    ASSERT_EQ(::rename(released.Path().c_str(), kept.c_str()), 0);
    released.Release();
    TemporaryFileName dropped(CreateTemporaryBeside(dir / "b", fd));
    ::close(fd);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_TRUE(std::filesystem::exists(kept));
  RemoveRegisteredTemporaryFiles();
  EXPECT_TRUE(std::filesystem::exists(kept)) << "a released file is no longer registered";
  EXPECT_TRUE(ReplaceFileContent(dir / "c", "x")) << "writes after an earlier clean-up still work";
}

TEST(TemporaryFilesTest, TheLongestLegalNameCanBeWritten) {
  TempDir dir;
  std::string name;
  for (int i = 0; i < 85; ++i) name += "颜";  // 255 bytes, the longest name a folder holds
  ASSERT_TRUE(ReplaceFileContent(dir / name, "variant picture"));
  EXPECT_EQ(test::ReadFileBytes(dir / name), "variant picture");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(TemporaryFilesTest, LeftoversOfAKilledCaptureAreRemovedAndNothingElse) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "主图");
  int fd = -1;
  const std::string leftover = CreateTemporaryBeside(dir / "主图/主图_2.jpg", fd);
  ASSERT_FALSE(leftover.empty());
  ::close(fd);
  for (const char* name : {"主图/主图_1.jpg", ".hidden", "notes.part-abcdef", ".part-short"}) {
    test::WriteFileBytes(dir / name, "kept");
  }
  RemoveLeftoverTemporaryFiles(dir.Path());
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_EQ(test::TreeOf(dir.Path()), (std::set<std::string>{"主图", "主图/主图_1.jpg", ".hidden",
                                                             "notes.part-abcdef", ".part-short"}));
}

}  // namespace
}  // namespace trawlbox
