/*
 * Moves the download panel's settings between its controls and the settings file.
 * LoadDownloadSettings reads each key through IniStore and only ever sets controls, so a missing
 * entry leaves whatever the controls already hold. StoreDownloadSettings writes the save location,
 * subfolder switch and rule first. It then builds the capture options through ReadCaptureOptions
 * and writes the categories and the two boxes from those options, so what is stored always matches
 * what is returned.
 */
#include "settings/DownloadSettings.h"

#include <filesystem>

#include "settings/ProgramFolders.h"

namespace trawlbox {
namespace {

// Booleans are stored as "1" or "0"; only exactly "1" reads as set.
constexpr std::string_view BoolText(bool value) { return value ? "1" : "0"; }

}  // namespace

// The true flag makes the path from RunningProgramFolders the file's full path instead of a name
// beside the executable.
IniStore ConfigStore() { return IniStore(RunningProgramFolders().configFile, true); }

void LoadDownloadSettings(DownloadSettingControls& controls, const IniStore& store) {
  for (int index = 0; index < kCategoryCount; ++index) {
    // Only a stored "1" checks a box; a missing key reads as "" and changes nothing, so a box that
    // is already checked stays checked.
    if (store.GetString(kDownloadSection, kCategoryKeys[index], "") == "1") {
      controls.SetCategoryChecked(index, true);
    }
  }
  if (store.GetString(kDownloadSection, kOriginalsKey, "") == "1") {
    controls.SetOriginalsChecked(true);
  }
  if (store.GetString(kDownloadSection, kWriteJsonKey, "") == "1") {
    controls.SetWriteJsonChecked(true);
  }
  const std::string saveLocation =
      store.GetString(kSaveSection, kSaveControlKeys[kSaveLocationIndex], "");
  if (!saveLocation.empty()) controls.SetSaveLocationText(saveLocation);
  if (store.GetString(kSaveSection, kSaveControlKeys[kSubfolderSwitchIndex], "") == "1") {
    controls.SetSubfolderChecked(true);
  }
  const std::string rule = store.GetString(kSaveSection, kSaveControlKeys[kSubfolderRuleIndex], "");
  // An empty or missing rule falls back to "{title}", while an empty save location leaves the
  // control's text as it was.
  controls.SetRuleText(rule.empty() ? std::string(kDefaultSubfolderRule) : rule);
}

CaptureOptions ReadCaptureOptions(const DownloadSettingControls& controls,
                                  const std::string& saveLocation,
                                  const std::string& subfolderRule) {
  CaptureOptions options;
  for (int index = 0; index < kCategoryCount; ++index) {
    // kCategoryFlags maps the box index to a member pointer, so index 2 sets
    // options.detailPictures from the third box.
    options.*kCategoryFlags[index] = controls.IsCategoryChecked(index);
  }
  options.saveLocation = saveLocation;
  options.subfolderRule = subfolderRule;
  options.originals = controls.IsOriginalsChecked();
  options.writeJson = controls.IsWriteJsonChecked();
  return options;
}

CaptureOptions StoreDownloadSettings(const DownloadSettingControls& controls,
                                     const std::string& saveLocation,
                                     const std::string& subfolderRule, const IniStore& store) {
  // An installed copy's settings folder does not exist before the first save.
  std::error_code ignored;
  // A failure here is dropped; the WriteString results that follow are not checked either.
  std::filesystem::create_directories(std::filesystem::path(store.Path()).parent_path(), ignored);
  store.WriteString(kSaveSection, kSaveControlKeys[kSaveLocationIndex], saveLocation);
  store.WriteString(kSaveSection, kSaveControlKeys[kSubfolderSwitchIndex],
                    BoolText(controls.IsSubfolderChecked()));
  store.WriteString(kSaveSection, kSaveControlKeys[kSubfolderRuleIndex], subfolderRule);
  // The options are built before the category writes so that the stored flags come from the same
  // values that are returned.
  const CaptureOptions options = ReadCaptureOptions(controls, saveLocation, subfolderRule);
  for (int index = 0; index < kCategoryCount; ++index) {
    store.WriteString(kDownloadSection, kCategoryKeys[index],
                      BoolText(options.*kCategoryFlags[index]));
  }
  store.WriteString(kDownloadSection, kOriginalsKey, BoolText(options.originals));
  store.WriteString(kDownloadSection, kWriteJsonKey, BoolText(options.writeJson));
  return options;
}

}  // namespace trawlbox
