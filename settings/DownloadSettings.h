#pragma once

#include <array>
#include <string>
#include <string_view>

#include "settings/IniStore.h"

namespace trawlbox {

inline constexpr int kCategoryCount = 5;
inline constexpr std::string_view kDownloadSection = "下载设置";
inline constexpr std::string_view kSaveSection = "保存设置";
// Category index (the panel's check box position) to its key in "下载设置".
inline constexpr std::array<std::string_view, kCategoryCount> kCategoryKeys = {
    "主图", "SKU图", "详情图", "商品视频", "商品参数"};
// Save-control index to its key in "保存设置"; the buttons (1, 2) and the hint (5) have none.
inline constexpr std::array<std::string_view, 6> kSaveControlKeys = {
    "保存路径", "", "", "保存到子文件夹", "子文件夹名称", ""};
// The "下载原图" box's key in "下载设置": fetch each picture's full-size original first.
inline constexpr std::string_view kOriginalsKey = "原图";
// The "保存JSON" box's key in "下载设置": write the product's record as JSON beside its files.
inline constexpr std::string_view kWriteJsonKey = "JSON";
inline constexpr int kSaveLocationIndex = 0;
inline constexpr int kSubfolderSwitchIndex = 3;
inline constexpr int kSubfolderRuleIndex = 4;
inline constexpr std::string_view kDefaultSubfolderRule = "{title}";
// Why a save location cannot be used: none given, or it names no folder. Shown by the panel's
// "打开位置" and by the checks before a capture.
inline constexpr const char* kChooseLocationFirstText = "请先选择保存位置";
inline constexpr const char* kFolderMissingText = "文件夹不存在";

// What one capture receives of the settings, by value.
struct CaptureOptions {
  bool mainPictures = false;
  bool skuPictures = false;
  bool detailPictures = false;
  bool mainVideo = false;
  bool specParameters = false;
  std::string saveLocation;
  std::string subfolderRule;  // empty exactly when the subfolder switch is off
  // "下载原图": each picture is fetched as its image host's full-size original first, and as
  // the page names it when the original cannot be fetched.
  bool originals = false;
  // "保存JSON": the capture writes its record, 商品信息.json (a comment page: a JSON file beside
  // the page's text file), when it ends.
  bool writeJson = false;

  bool operator==(const CaptureOptions&) const = default;
};

// The category flags of CaptureOptions by category index (the panel's check box order, as
// kCategoryKeys).
inline constexpr std::array<bool CaptureOptions::*, kCategoryCount> kCategoryFlags = {
    &CaptureOptions::mainPictures, &CaptureOptions::skuPictures, &CaptureOptions::detailPictures,
    &CaptureOptions::mainVideo, &CaptureOptions::specParameters};

// The panel's controls as the settings logic sees them. The GTK panel implements it; tests
// use a plain struct. UI thread only.
class DownloadSettingControls {
 public:
  virtual ~DownloadSettingControls() = default;
  virtual bool IsCategoryChecked(int index) const = 0;
  virtual void SetCategoryChecked(int index, bool checked) = 0;
  virtual std::string SaveLocationText() const = 0;
  virtual void SetSaveLocationText(const std::string& text) = 0;
  virtual bool IsSubfolderChecked() const = 0;
  virtual void SetSubfolderChecked(bool checked) = 0;
  virtual std::string RuleText() const = 0;
  virtual void SetRuleText(const std::string& text) = 0;
  virtual bool IsOriginalsChecked() const = 0;
  virtual void SetOriginalsChecked(bool checked) = 0;
  virtual bool IsWriteJsonChecked() const = 0;
  virtual void SetWriteJsonChecked(bool checked) = 0;
};

// The panel's values without a panel: what a run that opens no panel starts from.
class DownloadSettingValues : public DownloadSettingControls {
 public:
  bool IsCategoryChecked(int index) const override { return categories.at(index); }
  void SetCategoryChecked(int index, bool checked) override { categories.at(index) = checked; }
  std::string SaveLocationText() const override { return saveLocation; }
  void SetSaveLocationText(const std::string& text) override { saveLocation = text; }
  bool IsSubfolderChecked() const override { return subfolder; }
  void SetSubfolderChecked(bool checked) override { subfolder = checked; }
  std::string RuleText() const override { return rule; }
  void SetRuleText(const std::string& text) override { rule = text; }
  bool IsOriginalsChecked() const override { return originals; }
  void SetOriginalsChecked(bool checked) override { originals = checked; }
  bool IsWriteJsonChecked() const override { return writeJson; }
  void SetWriteJsonChecked(bool checked) override { writeJson = checked; }

  std::array<bool, kCategoryCount> categories{};
  std::string saveLocation;
  bool subfolder = false;
  std::string rule{kDefaultSubfolderRule};
  bool originals = false;
  bool writeJson = false;
};

// The settings file "config.ini": beside the executable for a portable copy, in the user's
// settings folder for an installed one (see ProgramFolders).
IniStore ConfigStore();

// Fills the controls from the settings file; missing entries leave the defaults (unchecked,
// "下载原图" and "保存JSON" unchecked, empty save location, rule "{title}").
void LoadDownloadSettings(DownloadSettingControls& controls, const IniStore& store = ConfigStore());

// The options for a capture from the controls and the validated values, storing nothing.
CaptureOptions ReadCaptureOptions(const DownloadSettingControls& controls,
                                  const std::string& saveLocation,
                                  const std::string& subfolderRule);

// Writes the whole set (validated save location, switch, rule in force, five categories, the
// "下载原图" and "保存JSON" boxes) and
// returns the options for the capture. Creates the settings file's folder when it is missing.
// Write failures are not reported.
CaptureOptions StoreDownloadSettings(const DownloadSettingControls& controls,
                                     const std::string& saveLocation,
                                     const std::string& subfolderRule,
                                     const IniStore& store = ConfigStore());

}  // namespace trawlbox
