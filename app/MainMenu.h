#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace trawlbox {

// Command ids the main window handles itself.
inline constexpr int kCommandAbout = 104;
inline constexpr int kCommandExit = 105;
inline constexpr int kCommandBrowserLanguage = 192;
inline constexpr int kCommandToggleTopmost = 300;
inline constexpr int kCommandUserAgent = 32778;
inline constexpr int kCommandClearCookies = 2008;
inline constexpr int kCommandClearCache = 2009;
inline constexpr int kCommandClearCacheAndCookies = 2010;
inline constexpr int kCommandClearDiskCache = 2011;
inline constexpr int kCommandClearDownloads = 2012;
inline constexpr int kCommandClearAutofill = 2013;
inline constexpr int kCommandClearHistory = 2014;
inline constexpr int kCommandClearAll = 2015;
// Ctrl+S: the view screenshot of the file tools component. Not on the menu; nothing happens
// when no component takes it.
inline constexpr int kCommandScreenshot = 40001;

struct MenuItemSpec {
  const char* label;  // "&" marks the mnemonic letter
  int commandId;
};

struct MenuSpec {
  const char* label;
  std::vector<MenuItemSpec> items;
};

// The menu bar, popups and items in their order.
const std::vector<MenuSpec>& MainMenuSpec();

// A label with "&" before its mnemonic letter written for GTK ("_" before it, and a literal
// "_" doubled).
std::string MnemonicLabel(std::string_view label);

// Builds the menu bar; activating an item calls onCommand with its id. The id of an item is
// readable with ControlId.
GtkWidget* BuildMainMenu(std::function<void(int)> onCommand);

}  // namespace trawlbox
