/*
 * Checks how paths under the program's asset scheme map to files on disk. Each case builds a fresh
 * folder holding an assets tree, with a secret file beside it, and asks AssetFilePath which file a
 * URI path names. The answer is compared with the canonical path of the expected file, or must be
 * empty when the case expects a refusal. The cases cover percent-decoding, doubled slashes, links
 * that stay inside or lead out, dot segments even when they stay inside, encoded separators,
 * encoded NUL and malformed escapes. A last test checks that relative names become scheme
 * addresses with forward slashes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "app/browser/AssetScheme.h"
#include "tests/gui/WindowTestSupport.h"

namespace trawlbox {
namespace {

namespace fs = std::filesystem;

// A folder with "assets" (a page, a picture in a subfolder, a link leading out, a link
// staying in) and a secret file beside it.
class AssetFolder {
 public:
  AssetFolder() {
    assets_ = folder_.Path() + "/assets";
    fs::create_directories(assets_ + "/img");
    std::ofstream(assets_ + "/AppStartPage.html") << "<html></html>";
    std::ofstream(assets_ + "/img/logo.png") << "png";
    std::ofstream(folder_.Path() + "/secret.txt") << "secret";
    // leak.txt links out of the assets folder to the secret file. alias.png links to a file inside
    // the folder.
    fs::create_symlink(folder_.Path() + "/secret.txt", assets_ + "/leak.txt");
    fs::create_symlink(assets_ + "/img/logo.png", assets_ + "/alias.png");
  }
  const std::string& Assets() const { return assets_; }
  std::string Real(const std::string& relative) const {
    // canonical resolves links and dot segments. The expected value for alias.png is therefore
    // logo.png's real path, and a linked temporary folder still compares equal.
    return fs::canonical(assets_ + "/" + relative).string();
  }

 private:
  windowtest::TempFolder folder_;
  std::string assets_;
};

struct PathCase {
  const char* name;
  std::string uriPath;
  // The path relative to the assets folder, or nullopt when the lookup must be refused.
  std::optional<std::string> served;  // relative to assets; nothing when refused
};

// Test names and failure reports show the case by its name.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class AssetFilePathTest : public testing::TestWithParam<PathCase> {};

TEST_P(AssetFilePathTest, ServesOnlyFilesInsideTheFolder) {
  AssetFolder folder;
  const PathCase& c = GetParam();
  const std::optional<std::string> path = AssetFilePath(folder.Assets(), c.uriPath);
  if (c.served) {
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, folder.Real(*c.served));
  } else {
    // The streamed path is printed only when the check fails, and it fails only when a path is
    // present.
    EXPECT_FALSE(path.has_value()) << *path;
  }
}

// The lambda makes each case's name the test's suffix, so every name must be unique and usable as
// an identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssetFilePathTest,
    testing::Values(PathCase{"StartPage", "/AppStartPage.html", "AppStartPage.html"},
                    PathCase{"Subfolder", "/img/logo.png", "img/logo.png"},
                    PathCase{"EncodedLetters", "/App%53tartPage.html", "AppStartPage.html"},
                    PathCase{"DoubledSlashes", "//img//logo.png", "img/logo.png"},
                    PathCase{"LinkInsideTheFolder", "/alias.png", "img/logo.png"},
                    PathCase{"Empty", "", std::nullopt},
                    PathCase{"RootIsAFolder", "/", std::nullopt},
                    PathCase{"SubfolderIsNoFile", "/img", std::nullopt},
                    PathCase{"Missing", "/nothing.html", std::nullopt},
                    PathCase{"DotDotUp", "/../secret.txt", std::nullopt},
                    PathCase{"DotDotInside", "/img/../../secret.txt", std::nullopt},
                    PathCase{"DotDotThatStaysInside", "/img/../AppStartPage.html", std::nullopt},
                    PathCase{"SingleDot", "/./AppStartPage.html", std::nullopt},
                    PathCase{"EncodedDotDot", "/%2e%2e/secret.txt", std::nullopt},
                    PathCase{"EncodedDotDotUpperCase", "/%2E%2E/secret.txt", std::nullopt},
                    PathCase{"EncodedSlash", "/img%2f..%2f..%2fsecret.txt", std::nullopt},
                    PathCase{"EncodedBackSlash", "/..%5csecret.txt", std::nullopt},
                    PathCase{"BackSlash", "/..\\secret.txt", std::nullopt},
                    PathCase{"EncodedNul", "/AppStartPage.html%00.png", std::nullopt},
                    PathCase{"BrokenEncoding", "/App%5", std::nullopt},
                    PathCase{"BadHexDigits", "/App%zzStartPage.html", std::nullopt},
                    PathCase{"LinkLeadingOut", "/leak.txt", std::nullopt},
                    PathCase{"AbsolutePathAsSegment", "/%2fetc%2fpasswd", std::nullopt}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST(AssetSchemeTest, StartPageAddressUsesTheProgramsOwnScheme) {
  EXPECT_EQ(AssetAddress("AppStartPage.html"), "trawlbox://app/AppStartPage.html");
  // A backslash in the relative name becomes a forward slash in the address.
  EXPECT_EQ(AssetAddress("img\\logo.png"), "trawlbox://app/img/logo.png");
}

}  // namespace
}  // namespace trawlbox
