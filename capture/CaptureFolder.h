// The product folder a capture saves into, from the save settings and the subfolder rule.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/MessageBox.h"
#include "capture/ProductRecord.h"
#include "settings/DownloadSettings.h"

namespace trawlbox {

// The save settings that passed validation: the save location exactly as typed, and the
// subfolder rule in force (empty when the switch is off).
struct SaveSettings {
  std::string saveLocation;
  std::string subfolderRule;
};

// The checks of ValidateSaveSettings that look at the texts alone (the save location given,
// its characters, the rule when the switch is on); nothing is made on disk.
std::optional<SaveSettings> CheckSaveSettingsText(const DownloadSettingControls& controls,
                                                  MessageBoxHost& messages);

// Checks the panel's save location and rule, creating the save location (one level) when
// its parent exists. On refusal the message has been shown and nothing is returned.
// UI thread.
std::optional<SaveSettings> ValidateSaveSettings(const DownloadSettingControls& controls,
                                                 MessageBoxHost& messages);

// The folder name from the rule: every "{id}", "{title}" and "{shopName}" of the rule is
// replaced by its value in one pass (a value is taken literally and never searched for
// placeholders), then the forbidden name characters (and a name made only of dots) become "_".
// Pure.
std::string BuildFolderName(std::string_view rule, std::string_view itemId, std::string_view title,
                            std::string_view shopName);

// Creates saveLocation + "/" + folderName (one level; an existing folder is used as it is)
// and returns the path, or shows "<path> 文件夹创建失败！" and returns nothing.
std::optional<std::string> CreateCaptureFolder(const std::string& saveLocation,
                                               const std::string& folderName,
                                               MessageBoxHost& messages);

// The product capture's folder: name from the rule, the title check when a rule is in force
// (message: the record's `ret`, or "未获取到商品信息，请刷新下页面"), then creation.
std::optional<std::string> PrepareProductFolder(const SaveSettings& settings,
                                                const ProductRecord& record,
                                                MessageBoxHost& messages);

}  // namespace trawlbox
