#pragma once

// A main window that a window test opens on its own folder and holds by a reference of its
// own, so the object outlives its native window until the test lets it go.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/frame/AppWindow.h"
#include "settings/IniStore.h"
#include "tests/gui/WindowTestSupport.h"

namespace trawlbox {
namespace windowtest {

// A main window whose settings file and browser data live in the test's folder.
inline AppWindowOptions MainWindowOptions(const TempFolder& folder, std::string initialUri = "") {
  AppWindowOptions options;
  options.isMainWindow = true;
  options.initialUri = std::move(initialUri);
  options.userDataFolder = folder.Path() + "/browser";
  options.settingsStore = IniStore(folder.Path() + "/config.ini", true);
  return options;
}

// Opens a window and takes the test's reference to it.
inline AppWindow* OpenHeldWindow(AppWindowOptions options) {
  AppWindow* window = AppWindow::Open(std::move(options));
  window->AddRef();
  return window;
}

// Closes a held window if it is still open, waits until no window of the program is left and
// gives the test's reference back. Nothing happens for a window never opened.
inline void CloseHeldWindow(AppWindow*& window) {
  if (window == nullptr) return;
  if (!window->IsClosed()) window->CloseMainWindow();
  EXPECT_TRUE(RunUntil([] { return AppWindow::LiveWindowCount() == 0; }));
  window->Release();
  window = nullptr;
}

}  // namespace windowtest
}  // namespace trawlbox
