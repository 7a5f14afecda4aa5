/*
 * Checks that FolderLock::Take grants one holder per folder, refuses a second claim on the same
 * folder with InUse, frees the folder once the holder is destroyed, and reports a path it cannot
 * create as Unusable.
 */
#include <gtest/gtest.h>

#include "base/FolderLock.h"
#include "tests/unit/TestSupport.h"

namespace trawlbox {
namespace {

TEST(FolderLockTest, OneClaimAtATimeAndFreeAgainOnceLetGo) {
  test::TempDir dir;
  const std::string folder = dir / "profile/data";  // made on the first claim
  FolderLock::Refusal refusal{};
  std::string error;
  std::optional<FolderLock> first = FolderLock::Take(folder, "x.lock", refusal, error);
  ASSERT_TRUE(first) << error;

  EXPECT_FALSE(FolderLock::Take(folder, "x.lock", refusal, error));
  EXPECT_EQ(refusal, FolderLock::Refusal::InUse);
  EXPECT_TRUE(FolderLock::Take(dir / "other", "x.lock", refusal, error)) << "another folder";

  // Destroying the held lock is what releases it, so the next claim on the same folder must
  // succeed.
  first.reset();
  EXPECT_TRUE(FolderLock::Take(folder, "x.lock", refusal, error)) << error;
}

TEST(FolderLockTest, AFolderThatCannotBeMadeIsUnusableNotInUse) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "file", "x");
  FolderLock::Refusal refusal{};
  std::string error;
  // The path lies beneath a regular file, so the folder can never be made.
  EXPECT_FALSE(FolderLock::Take(dir / "file/data", "x.lock", refusal, error));
  EXPECT_EQ(refusal, FolderLock::Refusal::Unusable);
  EXPECT_NE(error.find("file/data"), std::string::npos) << error;
}

}  // namespace
}  // namespace trawlbox
