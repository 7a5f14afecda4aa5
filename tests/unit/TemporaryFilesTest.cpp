/*
 * Checks the temporary files that writes go through. CreateTemporaryBeside makes one next to its
 * target and opens it into the given descriptor, and TemporaryFileName keeps its path registered
 * until Release or its destructor. RemoveRegisteredTemporaryFiles deletes every file still
 * registered, and RemoveLeftoverTemporaryFiles sweeps a folder tree for abandoned ".part-" files.
 * The tests follow the order a capture uses: create, write, close, rename over the target, then
 * Release.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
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
  // The target already holds a finished file, so the test can show that clearing the temporary at
  // the program's end keeps this content and not the half-written one.
  test::WriteFileBytes(target, "complete older picture");
  int fd = -1;
  TemporaryFileName temp(CreateTemporaryBeside(target, fd));
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "half", 4), 4);
  ::close(fd);
  EXPECT_TRUE(std::filesystem::exists(temp.Path()));

  RemoveRegisteredTemporaryFiles();  // the program ends while the worker writes

  EXPECT_FALSE(std::filesystem::exists(temp.Path()));
  // With the temporary gone, a worker that tries its rename afterwards fails, so "half" never
  // replaces the target.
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
    // Release comes after the rename, so the renamed file is no longer tracked under its temporary
    // name.
    released.Release();
    // This one is never released, so leaving the block runs its destructor, which removes it; only
    // "a" remains, hence the count of 1.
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
  // Each of these characters takes three bytes in UTF-8, so 85 × 3 = 255. A temporary name made by
  // lengthening this one would not fit, and the count of 1 shows that no temporary was left
  // behind.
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
  const std::string leftover = dir / "主图/.part-Ab12Cd";  // its program was killed
  test::WriteFileBytes(leftover, "half");
  // These are kept: an ordinary file, a hidden file, a name where ".part-" is not at the start,
  // and one whose suffix has five characters where the removed one has six.
  for (const char* name : {"主图/主图_1.jpg", ".hidden", "notes.part-abcdef", ".part-short"}) {
    test::WriteFileBytes(dir / name, "kept");
  }
  // The leftover sits in a subfolder, so the sweep must go below the top folder.
  RemoveLeftoverTemporaryFiles(dir.Path());
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_EQ(test::TreeOf(dir.Path()), (std::set<std::string>{"主图", "主图/主图_1.jpg", ".hidden",
                                                             "notes.part-abcdef", ".part-short"}));
}

TEST(TemporaryFilesTest, LeftoverRemovalLeavesTheFilesOfLiveCapturesAlone) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "主图");
  // A capture of this program, its file already closed but not yet renamed into place.
  int fd = -1;
  TemporaryFileName ours(CreateTemporaryBeside(dir / "主图/主图_1.jpg", fd));
  ASSERT_GE(fd, 0);
  ::close(fd);
  // A capture of another copy of the program, which holds its file's lock the same way.
  const std::string theirs = dir / ".part-Zz9Yy8";
  test::WriteFileBytes(theirs, "half");
  const int other = ::open(theirs.c_str(), O_RDONLY | O_CLOEXEC);
  // A flock lock belongs to the open file description, so it conflicts with any other open of the
  // file, even one made in this same process.
  ASSERT_EQ(::flock(other, LOCK_EX), 0);

  // Both files are skipped: ours is still held by its TemporaryFileName, and theirs by the lock.
  RemoveLeftoverTemporaryFiles(dir.Path());
  EXPECT_TRUE(std::filesystem::exists(ours.Path()));
  EXPECT_TRUE(std::filesystem::exists(theirs));

  ::close(other);  // the other copy ended without renaming it
  ours.Release();  // ours went away under its name (as a program killed now would leave it)
  // Now neither file is held, so both are removed, which leaves only the subfolder.
  RemoveLeftoverTemporaryFiles(dir.Path());
  EXPECT_EQ(test::TreeOf(dir.Path()), (std::set<std::string>{"主图"}));
}

TEST(TemporaryFilesTest, NewFilesTakeTheUsersUmask) {
  test::TempDir dir;
  // Under a mask of 027, a file created with mode 0666 ends as 0666 & ~027 = 0640, which is what
  // both checks expect.
  const mode_t userMask = ::umask(027);
  int fd = -1;
  TemporaryFileName temp(CreateTemporaryBeside(dir / "主图_1.jpg", fd));
  ::close(fd);
  ASSERT_TRUE(ReplaceFileContent(dir / "元数据.txt", "商品id: 1\n"));
  ::umask(userMask);
  struct stat info {};
  ASSERT_EQ(::stat(temp.Path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat((dir / "元数据.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace trawlbox
