#pragma once

namespace trawlbox {

// Every command id of the program in one place: buttons, menu items and keys send them to the
// main window's command dispatch (ControlHost::DispatchCommand), which hands each to the window
// itself or to the component that takes it.

// Toolbar (Toolbar.h): the address edit and its five buttons.
inline constexpr int kCommandAddressEdit = 1000;
inline constexpr int kCommandGo = 1001;
inline constexpr int kCommandBack = 1002;
inline constexpr int kCommandForward = 1003;
inline constexpr int kCommandReload = 1004;
inline constexpr int kCommandCancel = 1005;

// Download settings panel (app/settings/DownloadSetting.h): its four buttons.
inline constexpr int kCommandChooseLocation = 512;
inline constexpr int kCommandOpenLocation = 513;
inline constexpr int kCommandCollectProduct = 520;
inline constexpr int kCommandCollectComments = 521;

// Menu (MainMenu.h): the commands the main window handles itself.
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

}  // namespace trawlbox
