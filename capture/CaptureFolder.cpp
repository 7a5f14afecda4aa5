// The product folder a capture saves into, from the save settings and the subfolder rule.
#include "capture/CaptureFolder.h"

#include <utility>

#include "base/PathNames.h"

namespace trawlbox {
namespace {

bool HasSaveLocationForbiddenChar(std::string_view text) {
  return text.find_first_of("*?\"<>|") != std::string_view::npos;
}

bool HasNameForbiddenChar(std::string_view text) {
  for (char c : text) {
    if (IsForbiddenNameChar(c)) return true;
  }
  return false;
}

// The settings file keeps each value on one line, without blanks at its ends: a value with a
// line break would spill into a second line, and blanks at its ends would be lost.
bool FitsOneSettingsLine(std::string_view text) {
  if (text.find_first_of("\r\n") != std::string_view::npos) return false;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  return text.empty() || (!blank(text.front()) && !blank(text.back()));
}

// The rule with each placeholder replaced by its value in one pass from left to right: an
// inserted value is never searched again, so page text cannot bring in placeholders of its
// own, and the name is at most the rule's length times its longest value.
std::string ReplacePlaceholders(std::string_view rule, std::string_view itemId,
                                std::string_view title, std::string_view shopName) {
  const std::pair<std::string_view, std::string_view> placeholders[] = {
      {"{id}", itemId}, {"{title}", title}, {"{shopName}", shopName}};
  std::string name;
  while (!rule.empty()) {
    bool replaced = false;
    for (const auto& [placeholder, value] : placeholders) {
      if (rule.starts_with(placeholder)) {
        name += value;
        rule.remove_prefix(placeholder.size());
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      name += rule.front();
      rule.remove_prefix(1);
    }
  }
  return name;
}

bool Refuse(MessageBoxHost& messages, std::string text, MessageIcon icon) {
  messages.Show(Message{std::move(text), kHintTitle, icon});
  return false;
}

}  // namespace

std::optional<SaveSettings> CheckSaveSettingsText(const DownloadSettingControls& controls,
                                                  MessageBoxHost& messages) {
  SaveSettings settings;
  settings.saveLocation = controls.SaveLocationText();
  if (settings.saveLocation.empty()) {
    Refuse(messages, kChooseLocationFirstText, MessageIcon::Warning);
    return std::nullopt;
  }
  if (HasSaveLocationForbiddenChar(settings.saveLocation)) {
    Refuse(messages, "保存位置不能有*?\"<>|这些字符", MessageIcon::Error);
    return std::nullopt;
  }
  if (!FitsOneSettingsLine(settings.saveLocation)) {
    Refuse(messages, "保存位置不能有换行符，首尾也不能是空白", MessageIcon::Error);
    return std::nullopt;
  }
  if (controls.IsSubfolderChecked()) {
    settings.subfolderRule = controls.RuleText();
    if (settings.subfolderRule.empty()) {
      Refuse(messages, "请先设置标题文件夹", MessageIcon::Information);
      return std::nullopt;
    }
    if (HasNameForbiddenChar(settings.subfolderRule)) {
      Refuse(messages, "标题文件夹不能有\\/:*?\"<>|这些字符", MessageIcon::Error);
      return std::nullopt;
    }
    if (!FitsOneSettingsLine(settings.subfolderRule)) {
      Refuse(messages, "标题文件夹不能有换行符，首尾也不能是空白", MessageIcon::Error);
      return std::nullopt;
    }
  }
  return settings;
}

std::optional<SaveSettings> ValidateSaveSettings(const DownloadSettingControls& controls,
                                                 MessageBoxHost& messages) {
  auto settings = CheckSaveSettingsText(controls, messages);
  if (!settings) return std::nullopt;
  CreateDirectoryLevel(settings->saveLocation);
  if (!IsDirectory(settings->saveLocation)) {
    Refuse(messages, kFolderMissingText, MessageIcon::Warning);
    return std::nullopt;
  }
  return settings;
}

std::string BuildFolderName(std::string_view rule, std::string_view itemId, std::string_view title,
                            std::string_view shopName) {
  // Forbidden characters of values are replaced after the values are in.
  return SafeNameFromPageText(ReplacePlaceholders(rule, itemId, title, shopName));
}

std::optional<std::string> CreateCaptureFolder(const std::string& saveLocation,
                                               const std::string& folderName,
                                               MessageBoxHost& messages) {
  const std::string path = JoinPath(saveLocation, folderName);
  CreateDirectoryLevel(path);
  if (!IsDirectory(path)) {
    Refuse(messages, path + " 文件夹创建失败！", MessageIcon::Error);
    return std::nullopt;
  }
  return path;
}

std::optional<std::string> PrepareProductFolder(const SaveSettings& settings,
                                                const ProductRecord& record,
                                                MessageBoxHost& messages) {
  std::string folderName;
  if (!settings.subfolderRule.empty()) {
    folderName =
        BuildFolderName(settings.subfolderRule, record.Text(product_field::kItemId),
                        record.Text(product_field::kTitle), record.Text(product_field::kShopName));
    if (record.Text(product_field::kTitle).empty()) {
      const std::string ret = record.Text(product_field::kRet);
      Refuse(messages, ret.empty() ? "未获取到商品信息，请刷新下页面" : ret, MessageIcon::Warning);
      return std::nullopt;
    }
  }
  return CreateCaptureFolder(settings.saveLocation, folderName, messages);
}

}  // namespace trawlbox
