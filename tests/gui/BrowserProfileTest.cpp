// The browser profile of a user data folder with the real WebKitGTK view and a loopback site
// that sets a cookie for a day: the cookie outlives the window's browser (it is on disk), is
// shared by the windows of one folder (Ctrl+N included) and not by a window of another folder,
// and a clear command removes it from disk.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/browser/BrowserProfile.h"
#include "app/frame/AppWindow.h"
#include "app/frame/MainMenu.h"
#include "tests/gui/BrowserTestView.h"
#include "tests/gui/HeaderEchoSite.h"
#include "tests/gui/HeldWindow.h"
#include "tests/gui/WindowTestSupport.h"

namespace trawlbox {
namespace {

using testing::HeaderEchoSite;
using testing::OtherWindowWithView;
using testing::ViewIn;
using windowtest::MainWindowOptions;
using windowtest::MessageBoxRecorder;
using windowtest::OpenHeldWindow;
using windowtest::RunUntil;
using windowtest::SendKey;
using windowtest::TempFolder;

constexpr auto kPageTimeout = std::chrono::seconds(30);
constexpr const char* kCookie = "fresh=1";

class BrowserProfileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (GtkWidget* other : others_) {
      if (GTK_IS_WINDOW(other)) gtk_window_close(GTK_WINDOW(other));
    }
    CloseWindow();
    EXPECT_TRUE(RunUntil([] { return AppWindow::LiveWindowCount() == 0; }));
  }

  // Opens a main window on a user data folder ("" for the default profile, which the test
  // keeps in its own folder) whose first view loads `path` of the site, and waits for it.
  void Open(const std::string& userDataFolder, const std::string& path) {
    AppWindowOptions options = MainWindowOptions(folder_, site_.Address(path));
    options.userDataFolder = userDataFolder;
    options.defaultProfile = ProfileFoldersIn(folder_.Path() + "/default");
    const int before = site_.Last().requests;
    window_ = OpenHeldWindow(std::move(options));
    ASSERT_TRUE(WaitForRequest(before, [this] { return window_->BrowserView(); }));
  }
  void CloseWindow() {
    if (window_ == nullptr) return;
    if (!window_->IsClosed()) window_->CloseMainWindow();
    window_->Release();
    window_ = nullptr;
  }
  bool WaitForRequest(int before, const std::function<WebKitWebView*()>& view) {
    return RunUntil(
        [&] {
          WebKitWebView* v = view();
          return site_.Last().requests > before && v && !webkit_web_view_is_loading(v);
        },
        kPageTimeout);
  }
  // Loads `path` of the site in a view and returns the Cookie header the site got.
  std::string CookieSentBy(WebKitWebView* view, const std::string& path = "/echo") {
    const int before = site_.Last().requests;
    webkit_web_view_load_uri(view, site_.Address(path).c_str());
    EXPECT_TRUE(WaitForRequest(before, [view] { return view; }));
    return site_.Last().cookie;
  }
  std::string Folder(const std::string& name) const { return folder_.Path() + "/" + name; }

  TempFolder folder_;
  HeaderEchoSite site_;
  AppWindow* window_ = nullptr;
  std::vector<GtkWidget*> others_;
};

TEST_F(BrowserProfileTest, CookieOutlivesTheBrowserOfItsFolder) {
  Open(Folder("profile"), "/cookie");
  EXPECT_TRUE(std::filesystem::exists(Folder("profile/data/") + BrowserProfile::kCookieFile));
  CloseWindow();
  ASSERT_TRUE(RunUntil([&] { return AppWindow::LiveWindowCount() == 0; }));
  // Nobody holds the profile any more: the next window reads it back from disk.
  ASSERT_EQ(BrowserProfile::Existing(Folder("profile/data")), nullptr);

  Open(Folder("profile"), "/echo");
  EXPECT_EQ(site_.Last().cookie, kCookie);
  CloseWindow();
  ASSERT_TRUE(RunUntil([&] { return AppWindow::LiveWindowCount() == 0; }));

  Open(Folder("other"), "/echo");
  EXPECT_EQ(site_.Last().cookie, "");
}

TEST_F(BrowserProfileTest, WindowsOfOneFolderShareTheProfileAndCtrlNUsesTheDefault) {
  Open("", "/cookie");
  // Another spelling of the default folder is the same profile.
  EXPECT_EQ(BrowserProfile::Existing(Folder("default/./data")), window_->WebContext());

  SendKey(window_->Window(), GDK_KEY_n, GDK_CONTROL_MASK);
  GtkWidget* second = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    second = OtherWindowWithView(window_->Window());
    return second != nullptr;
  }));
  others_.push_back(second);
  EXPECT_EQ(CookieSentBy(ViewIn(second)), kCookie);

  // A window of another folder has a profile of its own.
  AppWindow* first = window_;
  window_ = nullptr;
  Open(Folder("other"), "/echo");
  EXPECT_EQ(site_.Last().cookie, "");
  EXPECT_NE(window_->WebContext(), first->WebContext());
  first->CloseMainWindow();
  first->Release();
}

TEST_F(BrowserProfileTest, ClearingCookiesRemovesThemFromDisk) {
  Open(Folder("profile"), "/cookie");
  {
    MessageBoxRecorder boxes;
    window_->DispatchCommand(kCommandClearCookies);
    ASSERT_TRUE(RunUntil([&] { return !boxes.Seen().empty(); }, kPageTimeout));
  }
  CloseWindow();
  ASSERT_TRUE(RunUntil([&] { return AppWindow::LiveWindowCount() == 0; }));
  ASSERT_EQ(BrowserProfile::Existing(Folder("profile/data")), nullptr);

  Open(Folder("profile"), "/echo");
  EXPECT_EQ(site_.Last().cookie, "");
}

}  // namespace
}  // namespace trawlbox
