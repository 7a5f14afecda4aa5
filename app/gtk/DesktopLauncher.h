#pragma once

#include <string>
#include <string_view>

#include "base/MessageBox.h"

namespace trawlbox {

// Hands what the program does not show itself to the desktop's default application for it:
// a folder to the file manager ("打开位置"), a link of another kind than the web's (mail,
// telephone, a shop's own app) to its handler. When the desktop has no application for it,
// or the application cannot be started, the user is told in a message box ("提示", warning
// icon) of `messages`. UI thread only.
class DesktopLauncher {
 public:
  static constexpr const char* kNoFolderHandlerText =
      "没有设置打开文件夹的默认程序，无法打开位置：\n";
  static constexpr const char* kNoLinkHandlerText = "没有设置打开这种链接的默认程序，无法打开：\n";
  static constexpr const char* kFolderFailedText = "无法打开位置：\n";
  static constexpr const char* kLinkFailedText = "无法打开链接：\n";

  // Returns whether the desktop took it.
  static bool OpenFolder(const std::string& path, MessageBoxHost& messages);
  static bool OpenLink(const std::string& uri, MessageBoxHost& messages);
};

}  // namespace trawlbox
