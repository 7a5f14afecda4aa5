/*
 * Tests LoadDownloadSettings, which fills a FakeControls from an IniStore file, and
 * StoreDownloadSettings, which writes the controls to that file and returns the CaptureOptions for
 * a capture. Files are written raw with WriteFileBytes and compared byte for byte with
 * ReadFileBytes, so sections, key order and value text all count. Store keeps a key already in the
 * file in its place and adds the rest in a fixed order: the save section first, then the five
 * categories, 原图 and JSON. Load checks a box only for the exact text 1 and falls back to "{title}"
 * for an empty or missing rule.
 */
#include <gtest/gtest.h>

#include "settings/DownloadSettings.h"
#include "tests/unit/TestSupport.h"

namespace trawlbox {
namespace {

using test::FakeControls;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

TEST(DownloadSettingsTest, FirstStartShowsTheDefaults) {
  TempDir dir;
  FakeControls controls;
  // No config.ini exists in the new folder, so every value is its default.
  LoadDownloadSettings(controls, IniStore(dir / "config.ini", true));
  EXPECT_EQ(controls.categories, (std::array<bool, 5>{}));
  EXPECT_EQ(controls.saveLocation, "");
  EXPECT_FALSE(controls.subfolder);
  EXPECT_EQ(controls.rule, "{title}");
  EXPECT_FALSE(controls.originals);
  EXPECT_FALSE(controls.writeJson);
}

TEST(DownloadSettingsTest, OnlyTheTextOneChecksABox) {
  TempDir dir;
  // Every value that is not exactly 1 leaves its box unchecked, including true, 2, 01 and yes. The
  // save location and rule are read back as written.
  WriteFileBytes(dir / "config.ini",
                 "[下载设置]\n主图=1\nSKU图=true\n详情图=2\n商品视频=01\n商品参数= 1 \n"
                 "[保存设置]\n保存路径=/gone/away\n保存到子文件夹=yes\n子文件夹名称={id}\n");
  FakeControls controls;
  LoadDownloadSettings(controls, IniStore(dir / "config.ini", true));
  // Blanks around a value are not part of it, so " 1 " reads as "1".
  EXPECT_EQ(controls.categories, (std::array<bool, 5>{true, false, false, false, true}));
  // The location is loaded as stored, even though no such folder exists.
  EXPECT_EQ(controls.saveLocation, "/gone/away");
  EXPECT_FALSE(controls.subfolder);
  EXPECT_EQ(controls.rule, "{id}");
}

TEST(DownloadSettingsTest, TheOriginalsBoxLoadsCheckedOnlyFromTheTextOne) {
  // Only 原图=1 checks the box, and a missing key leaves it unchecked. 主图=1 alongside shows the
  // categories still load.
  for (const auto& [stored, checked] : std::vector<std::pair<std::string, bool>>{
           {"原图=1\n", true}, {"原图=0\n", false}, {"原图=true\n", false}, {"", false}}) {
    TempDir dir;
    WriteFileBytes(dir / "config.ini", "[下载设置]\n主图=1\n" + stored);
    FakeControls controls;
    LoadDownloadSettings(controls, IniStore(dir / "config.ini", true));
    EXPECT_EQ(controls.originals, checked) << stored;
    EXPECT_TRUE(controls.categories[0]);
  }
}

TEST(DownloadSettingsTest, TheWriteJsonBoxIsStoredAsJsonAndReadBack) {
  // The box is stored under the key JSON and follows the same rule of exactly 1.
  for (const auto& [stored, checked] : std::vector<std::pair<std::string, bool>>{
           {"JSON=1\n", true}, {"JSON=0\n", false}, {"JSON=yes\n", false}, {"", false}}) {
    TempDir dir;
    WriteFileBytes(dir / "config.ini", "[下载设置]\n" + stored);
    FakeControls controls;
    LoadDownloadSettings(controls, IniStore(dir / "config.ini", true));
    EXPECT_EQ(controls.writeJson, checked) << stored;
  }
}

// The boxes after the categories are stored after them, each under its own key, handed to the
// capture and read back, and neither sets the other.
TEST(DownloadSettingsTest, TheBoxesAfterTheCategoriesAreStoredHandedToTheCaptureAndReadBack) {
  struct Box {
    // Pointers to members let one loop check each box against its own field in the controls and in
    // the options.
    bool DownloadSettingValues::*control;
    bool CaptureOptions::*option;
    const char* stored;
  };
  const Box kBoxes[] = {
      {&DownloadSettingValues::originals, &CaptureOptions::originals, "原图=1\nJSON=0\n"},
      {&DownloadSettingValues::writeJson, &CaptureOptions::writeJson, "原图=0\nJSON=1\n"},
  };
  for (const Box& box : kBoxes) {
    TempDir dir;
    FakeControls controls;
    // Only one box is set, so the file must hold 0 for the other and the reload must leave it
    // unchecked.
    controls.*box.control = true;
    const CaptureOptions options =
        StoreDownloadSettings(controls, "/x", "", IniStore(dir / "config.ini", true));
    EXPECT_TRUE(options.*box.option) << box.stored;
    // Even with no subfolder, the empty rule passed to Store is written as an empty 子文件夹名称.
    EXPECT_EQ(ReadFileBytes(dir / "config.ini"),
              std::string("[保存设置]\n保存路径=/x\n保存到子文件夹=0\n子文件夹名称=\n"
                          "[下载设置]\n主图=0\nSKU图=0\n详情图=0\n商品视频=0\n商品参数=0\n") +
                  box.stored);
    FakeControls next;
    LoadDownloadSettings(next, IniStore(dir / "config.ini", true));
    EXPECT_EQ(next.originals, controls.originals) << box.stored;
    EXPECT_EQ(next.writeJson, controls.writeJson) << box.stored;
  }
}

TEST(DownloadSettingsTest, StoreWritesTheWholeSetInOrder) {
  TempDir dir;
  FakeControls controls;
  controls.categories = {true, false, true, false, true};
  controls.subfolder = true;
  controls.rule = "{id}_{title}";
  // The location and the rule are passed as their own arguments, and the file and the options take
  // them from there.
  const CaptureOptions options = StoreDownloadSettings(controls, "/data/商品", "{id}_{title}",
                                                       IniStore(dir / "config.ini", true));
  EXPECT_EQ(ReadFileBytes(dir / "config.ini"),
            "[保存设置]\n保存路径=/data/商品\n保存到子文件夹=1\n子文件夹名称={id}_{title}\n"
            "[下载设置]\n主图=1\nSKU图=0\n详情图=1\n商品视频=0\n商品参数=1\n原图=0\nJSON=0\n");
  // The brace list gives the five categories in stored order, then the location and the rule.
  EXPECT_EQ(options,
            (CaptureOptions{true, false, true, false, true, "/data/商品", "{id}_{title}"}));
}

TEST(DownloadSettingsTest, SwitchOffStoresAnEmptyRuleWhichLoadsAsTheDefault) {
  TempDir dir;
  const IniStore store(dir / "config.ini", true);
  // The file already holds only the subfolder name, so that key stays first when the other keys
  // are added.
  WriteFileBytes(store.Path(), "[保存设置]\n子文件夹名称={shopName}\n");
  FakeControls controls;
  controls.rule = "{id}";
  // controls.rule is "{id}", but the empty rule argument is what is stored and returned.
  const CaptureOptions options = StoreDownloadSettings(controls, "/x", "", store);
  EXPECT_EQ(options, (CaptureOptions{false, false, false, false, false, "/x", ""}));
  EXPECT_EQ(ReadFileBytes(store.Path()),
            "[保存设置]\n子文件夹名称=\n保存路径=/x\n保存到子文件夹=0\n"
            "[下载设置]\n主图=0\nSKU图=0\n详情图=0\n商品视频=0\n商品参数=0\n原图=0\nJSON=0\n");
  FakeControls next;
  LoadDownloadSettings(next, store);
  // An empty stored rule loads as the default "{title}".
  EXPECT_EQ(next.rule, "{title}");
}

// An installed copy's settings folder (~/.config/trawlbox) does not exist before the first
// save; the save creates it instead of failing silently.
TEST(DownloadSettingsTest, TheFirstSaveCreatesTheSettingsFolder) {
  TempDir dir;
  // Neither config nor trawlbox exists in the temporary folder before the save.
  const IniStore store(dir / "config/trawlbox/config.ini", true);
  FakeControls controls;
  StoreDownloadSettings(controls, "/x", "", store);
  // rfind from position 0 returning 0 means the file begins with this text.
  EXPECT_EQ(ReadFileBytes(store.Path()).rfind("[保存设置]\n保存路径=/x\n", 0), 0u);
}

}  // namespace
}  // namespace trawlbox
