#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>

#include "settings/ProgramFolders.h"
#include "tests/unit/TestSupport.h"

namespace trawlbox {
namespace {

using test::TempDir;

// An environment made of a plain map; unset variables give null.
EnvironmentLookup EnvironmentOf(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
}

// A build tree or a portable copy: the executable's folder holds "assets".
std::string MakePortableCopy(const TempDir& root) {
  const std::string folder = root / "portable";
  std::filesystem::create_directories(folder + "/assets");
  return folder;
}

// An installation: <prefix>/bin and <prefix>/share/trawlbox.
std::string MakeInstallation(const TempDir& root) {
  std::filesystem::create_directories(root / "usr/bin");
  std::filesystem::create_directories(root / "usr/share/trawlbox");
  return root / "usr/bin";
}

TEST(ProgramFoldersTest, APortableCopyKeepsEverythingInItsOwnFolder) {
  TempDir root;
  const std::string folder = MakePortableCopy(root);
  const ProgramFolders found = ProgramFoldersFor(
      folder, EnvironmentOf({{"HOME", root / "home"}, {"XDG_CONFIG_HOME", root / "config"}}));
  EXPECT_TRUE(found.portable);
  EXPECT_EQ(found.pages, folder + "/assets");
  EXPECT_EQ(found.configFile, folder + "/config.ini");
  EXPECT_EQ(found.browserData, folder + "/browser-data/data");
  EXPECT_EQ(found.browserCache, folder + "/browser-data/cache");
  EXPECT_FALSE(std::filesystem::exists(root / "config")) << "the rule creates nothing";
}

struct InstalledCase {
  const char* name;
  std::map<std::string, std::string> environment;  // values below the test's root folder
  const char* config;                              // expected, below the root folder
  const char* data;
  const char* cache;
};

// Test names and failure reports show the case by its name.
void PrintTo(const InstalledCase& c, std::ostream* os) { *os << c.name; }

class InstalledCopy : public testing::TestWithParam<InstalledCase> {};

TEST_P(InstalledCopy, KeepsTheUsersFilesInTheUsersFolders) {
  TempDir root;
  const std::string bin = MakeInstallation(root);
  std::map<std::string, std::string> environment;
  for (const auto& [name, value] : GetParam().environment) {
    environment[name] = value.empty() || value[0] != '/' ? value : root.Path() + value;
  }
  const ProgramFolders found = ProgramFoldersFor(bin, EnvironmentOf(environment));
  EXPECT_FALSE(found.portable);
  EXPECT_EQ(found.pages, root / "usr/share/trawlbox");
  EXPECT_EQ(found.configFile, root.Path() + GetParam().config);
  EXPECT_EQ(found.browserData, root.Path() + GetParam().data);
  EXPECT_EQ(found.browserCache, root.Path() + GetParam().cache);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstalledCopy,
    testing::Values(InstalledCase{"BaseFoldersGiven",
                                  {{"HOME", "/home"},
                                   {"XDG_CONFIG_HOME", "/cfg"},
                                   {"XDG_DATA_HOME", "/dat"},
                                   {"XDG_CACHE_HOME", "/cch"}},
                                  "/cfg/trawlbox/config.ini",
                                  "/dat/trawlbox",
                                  "/cch/trawlbox"},
                    InstalledCase{"DefaultsBelowHome",
                                  {{"HOME", "/home"}},
                                  "/home/.config/trawlbox/config.ini",
                                  "/home/.local/share/trawlbox",
                                  "/home/.cache/trawlbox"},
                    // The base directory rules ignore empty and relative values.
                    InstalledCase{"EmptyOrRelativeValuesAreIgnored",
                                  {{"HOME", "/home"},
                                   {"XDG_CONFIG_HOME", ""},
                                   {"XDG_DATA_HOME", "relative/data"},
                                   {"XDG_CACHE_HOME", ""}},
                                  "/home/.config/trawlbox/config.ini",
                                  "/home/.local/share/trawlbox",
                                  "/home/.cache/trawlbox"}),
    [](const auto& info) { return std::string(info.param.name); });

// A copy installed where its user may write (into ~/.local, or run by root) is still an
// installed one: it has no pages beside it.
TEST(ProgramFoldersTest, AWritableInstallationIsStillInstalled) {
  TempDir root;
  const std::string bin = MakeInstallation(root);
  ASSERT_EQ(::access(bin.c_str(), W_OK), 0);
  const ProgramFolders found = ProgramFoldersFor(bin, EnvironmentOf({{"HOME", root / "home"}}));
  EXPECT_FALSE(found.portable);
  EXPECT_EQ(found.configFile, root / "home/.config/trawlbox/config.ini");
}

// A portable copy on a folder it cannot write to (a read-only medium, a shared folder)
// keeps its settings in the user's folders instead of losing them.
TEST(ProgramFoldersTest, APortableCopyInAReadOnlyFolderUsesTheUsersFolders) {
  TempDir root;
  const std::string folder = MakePortableCopy(root);
  // Root may write to any folder, so the folder's refusal is given rather than made.
  const ProgramFolders found =
      ProgramFoldersFor(folder, EnvironmentOf({{"XDG_CONFIG_HOME", root / "config"}}),
                        [&](const std::string& asked) { return asked != folder; });
  EXPECT_FALSE(found.portable);
  EXPECT_EQ(found.pages, folder + "/assets");
  EXPECT_EQ(found.configFile, root / "config/trawlbox/config.ini");
}

}  // namespace
}  // namespace trawlbox
