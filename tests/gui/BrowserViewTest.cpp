// The browser view in the main window, with the real WebKitGTK view and pages served from a
// loopback site: start page, address bar, toolbar states, new-window requests, process
// failures, zoom, keyboard and Ctrl+W.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "app/browser/AssetScheme.h"
#include "app/browser/PageTitleComponent.h"
#include "app/browser/ProcessComponent.h"
#include "app/browser/SettingsComponent.h"
#include "app/browser/ViewComponent.h"
#include "app/capture/ControlComponent.h"
#include "app/frame/AppWindow.h"
#include "tests/gui/HeldWindow.h"
#include "tests/gui/LoopbackSite.h"
#include "tests/gui/WindowTestSupport.h"

namespace trawlbox {
namespace {

using testing::LoopbackSite;
using windowtest::CloseHeldWindow;
using windowtest::DialogAnswerer;
using windowtest::MainWindowOptions;
using windowtest::MessageBoxRecorder;
using windowtest::OpenHeldWindow;
using windowtest::RunFor;
using windowtest::RunUntil;
using windowtest::SeenMessageBox;
using windowtest::SendKey;
using windowtest::TempFolder;

constexpr auto kPageTimeout = std::chrono::seconds(30);

// Builds a minimal UTF-8 HTML document with `title` and `body` inserted as given, so WaitForPage
// can match on the document title; Page("Page B") gives a page titled "Page B" with an empty body.
std::string Page(const std::string& title, const std::string& body = "") {
  return "<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + title +
         "</title></head><body>" + body + "</body></html>";
}

// Turns the mouse wheel over a widget with Ctrl held.
void CtrlWheel(GtkWidget* widget, GdkScrollDirection direction) {
  // Sends a synthetic scroll event through gtk_main_do_event, which runs the handlers before
  // returning, so a caller can check the zoom right after the call without running the loop.
  GdkEvent* event = gdk_event_new(GDK_SCROLL);
  // The event takes its own reference to the GdkWindow because gdk_event_free releases it; without
  // g_object_ref the free would drop a reference the widget still owns.
  event->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
  event->scroll.send_event = TRUE;
  event->scroll.time = GDK_CURRENT_TIME;
  // Coordinates are relative to the widget's GdkWindow, a point inside any allocated view.
  event->scroll.x = 20;
  event->scroll.y = 20;
  event->scroll.state = GDK_CONTROL_MASK;
  event->scroll.direction = direction;
  // GTK expects a device on a scroll event; the pointer of the default seat stands in for the
  // wheel.
  gdk_event_set_device(
      event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// Each test gets a temporary folder, a loopback site that serves /a, /b and /c, and at most one
// held main window, which TearDown closes.
class BrowserViewTest : public ::testing::Test {
 protected:
  // The pages are served before any window opens, so an initial address given to Open can already
  // point at them.
  void SetUp() override {
    site_.Serve("/a", {"text/html", Page("Page A", "<p id='a'>A</p>")});
    site_.Serve("/b", {"text/html", Page("Page B")});
    site_.Serve("/c", {"text/html", Page("Page C")});
  }
  void TearDown() override { CloseHeldWindow(window_); }

  // Opens the window and waits until its view exists.
  void Open(std::string initialUri = "", CreationMode mode = CreationMode::Windowed,
            std::string userDataFolder = "") {
    AppWindowOptions options = MainWindowOptions(folder_, std::move(initialUri));
    options.creationMode = mode;
    if (!userDataFolder.empty()) options.userDataFolder = std::move(userDataFolder);
    window_ = OpenHeldWindow(std::move(options));
  }
  bool WaitForView() {
    // The control component comes last among the components (see the start page test), so once it
    // is found, the view and every other component exist.
    return RunUntil([&] { return window_->FindComponent<ControlComponent>() != nullptr; });
  }

  std::string Address() { return window_->GetToolbar().AddressText(); }
  bool Enabled(int item) { return gtk_widget_get_sensitive(window_->GetToolbar().Item(item)); }
  // Waits until the view shows the page with this title and the load has ended.
  bool WaitForPage(const std::string& title) {
    // Cancel must be off as well, so the wait also covers the toolbar catching up with the end of
    // the load; a missing title counts as "" through the ?: shorthand.
    return RunUntil(
        [&] {
          WebKitWebView* view = window_->BrowserView();
          return view && !webkit_web_view_is_loading(view) &&
                 title == (webkit_web_view_get_title(view) ?: "") && !Enabled(kCancelItem);
        },
        kPageTimeout);
  }
  // gtk_button_clicked emits "clicked" directly, with no focus change or pointer event.
  void Click(int item) { gtk_button_clicked(GTK_BUTTON(window_->GetToolbar().Item(item))); }
  // The edit is focused first so that Return reaches the address edit, which navigates; Return on
  // a focused toolbar button does nothing (see the tab list test).
  void TypeAndEnter(const std::string& text) {
    GtkWidget* edit = window_->GetToolbar().Item(kAddressEditIndex);
    gtk_widget_grab_focus(edit);
    window_->GetToolbar().SetAddressText(text);
    SendKey(window_->Window(), GDK_KEY_Return);
  }
  // Returns the script's result as JSON, so a string comes back quoted, e.g. "\"A\""; when no
  // result arrives in time it returns "".
  std::string RunScript(const std::string& script) {
    auto* control = window_->FindComponent<ControlComponent>();
    std::optional<std::string> json;
    control->Browser().RunScript(script, [&](ScriptResult r) { json = r.json; });
    RunUntil([&] { return json.has_value(); });
    return json.value_or("");
  }
  GtkWidget* Focus() { return gtk_window_get_focus(window_->Window()); }
  // Focus may sit on the view itself or on a widget inside it; both count.
  bool FocusIsInTheView() {
    GtkWidget* focus = Focus();
    GtkWidget* view = GTK_WIDGET(window_->BrowserView());
    return focus != nullptr && (focus == view || gtk_widget_is_ancestor(focus, view));
  }

  TempFolder folder_;
  LoopbackSite site_;
  AppWindow* window_ = nullptr;
};

// Checks the start page served by the app's own scheme and the component list the window builds.
TEST_F(BrowserViewTest, StartsOnTheStartPageWithTheComponentsInOrder) {
  Open();
  ASSERT_TRUE(WaitForView());
  ASSERT_TRUE(WaitForPage("Trawlbox 起始页"));
  EXPECT_EQ(Address(), "trawlbox://app/AppStartPage.html");
  EXPECT_EQ(Address(), AppWindow::StartPageAddress());
  EXPECT_EQ(gtk_window_get_title(window_->Window()), std::string("Trawlbox - Trawlbox 起始页"));
  EXPECT_EQ(RunScript("document.getElementById('heading').textContent"), "\"Trawlbox 商品采集\"");

  // The five components, in their order.
  ASSERT_EQ(window_->ComponentCount(), 5u);
  EXPECT_NE(window_->FindComponent<PageTitleComponent>(), nullptr);
  EXPECT_NE(window_->FindComponent<ProcessComponent>(), nullptr);
  EXPECT_NE(window_->FindComponent<SettingsComponent>(), nullptr);
  EXPECT_NE(window_->FindComponent<ViewComponent>(), nullptr);
  // TakeComponent hands each component out of the window, so the count drops from 5 to 1.
  auto first = window_->TakeComponent<PageTitleComponent>();
  auto second = window_->TakeComponent<ProcessComponent>();
  auto third = window_->TakeComponent<SettingsComponent>();
  auto fourth = window_->TakeComponent<ViewComponent>();
  EXPECT_EQ(window_->ComponentCount(), 1u);  // ControlComponent came last
  // The browser is closed first, then the taken components are destroyed last taken first.
  window_->CloseBrowser(false);
  fourth.reset();
  third.reset();
  second.reset();
  first.reset();
}

TEST_F(BrowserViewTest, TheViewFillsTheViewAreaAndTheStartPageFolderServesNothingElse) {
  Open();
  ASSERT_TRUE(WaitForView());
  ASSERT_TRUE(WaitForPage("Trawlbox 起始页"));
  // Waits for the allocation to settle; the result is ignored because the EXPECT below reports any
  // mismatch.
  RunUntil([&] {
    return windowtest::AllocatedRect(GTK_WIDGET(window_->BrowserView())) == window_->ViewArea();
  });
  EXPECT_EQ(windowtest::AllocatedRect(GTK_WIDGET(window_->BrowserView())), window_->ViewArea());
  // A positive width rules out the view and the area matching only because both are empty.
  EXPECT_GT(window_->ViewArea().Width(), 0);

  // The scheme answers a file outside the folder with an error, never with its content.
  bool failed = false;
  // The handler only raises the flag; returning FALSE leaves the default failure handling in
  // place.
  const gulong id = g_signal_connect(
      window_->BrowserView(), "load-failed",
      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return FALSE;
      }),
      &failed);
  // "%2e%2e" is the percent-encoded "..", so this asks for a file one level above the start page
  // folder.
  webkit_web_view_load_uri(window_->BrowserView(), "trawlbox://app/%2e%2e/CMakeCache.txt");
  EXPECT_TRUE(RunUntil([&] { return failed; }, kPageTimeout));
  // Disconnected before `failed`, a local the handler points at, goes out of scope.
  g_signal_handler_disconnect(window_->BrowserView(), id);
}

TEST_F(BrowserViewTest, TypedAddressesLoadAndTheToolbarFollowsTheHistory) {
  // Opened with "none", the window loads nothing: the address stays empty and only the edit and Go
  // are on.
  Open("none");
  ASSERT_TRUE(WaitForView());
  EXPECT_EQ(Address(), "");
  EXPECT_TRUE(Enabled(kAddressEditIndex));
  EXPECT_TRUE(Enabled(kGoItem));
  for (int item : {kReloadItem, kBackItem, kForwardItem, kCancelItem}) {
    EXPECT_FALSE(Enabled(item)) << "item " << item << " before any navigation";
  }

  TypeAndEnter(site_.Address("/a"));
  ASSERT_TRUE(WaitForPage("Page A"));
  EXPECT_EQ(Address(), site_.Address("/a"));
  EXPECT_TRUE(Enabled(kReloadItem));
  EXPECT_FALSE(Enabled(kBackItem));
  EXPECT_FALSE(Enabled(kForwardItem));

  // Without a scheme: tried again with "http://".
  const std::string withoutScheme = site_.Address("/b").substr(std::string("http://").size());
  window_->GetToolbar().SetAddressText(withoutScheme);
  Click(kGoItem);
  ASSERT_TRUE(WaitForPage("Page B"));
  EXPECT_EQ(Address(), site_.Address("/b"));
  // Back turns on once the history has been updated, which can come after the title, so it is
  // polled.
  EXPECT_TRUE(RunUntil([&] { return Enabled(kBackItem); }));
  EXPECT_FALSE(Enabled(kForwardItem));

  Click(kBackItem);
  ASSERT_TRUE(WaitForPage("Page A"));
  EXPECT_EQ(Address(), site_.Address("/a"));
  EXPECT_TRUE(RunUntil([&] { return Enabled(kForwardItem); }));
  EXPECT_FALSE(Enabled(kBackItem));

  Click(kForwardItem);
  ASSERT_TRUE(WaitForPage("Page B"));
  EXPECT_TRUE(RunUntil([&] { return Enabled(kBackItem) && !Enabled(kForwardItem); }));

  // A reload is proven by exactly one more request for /b, not by the page alone, which was
  // already showing.
  const int before = site_.Requests("/b");
  Click(kReloadItem);
  EXPECT_TRUE(RunUntil([&] { return site_.Requests("/b") == before + 1; }, kPageTimeout));
  ASSERT_TRUE(WaitForPage("Page B"));

  // A failed navigation still ends with cancel off and reload on; about:blank shows as empty.
  TypeAndEnter("about:blank");
  // Waits for the address to clear and cancel to go off; reload must then still be on.
  EXPECT_TRUE(RunUntil([&] { return Address().empty() && !Enabled(kCancelItem); }));
  EXPECT_TRUE(Enabled(kReloadItem));
}

TEST_F(BrowserViewTest, NewWindowRequestsLoadInTheSameViewAndWindowCloseIsIgnored) {
  site_.Serve("/links",
              {"text/html", Page("Links", "<a id='blank' target='_blank' href='/b'>B</a>")});
  Open("none");
  ASSERT_TRUE(WaitForView());
  TypeAndEnter(site_.Address("/links"));
  ASSERT_TRUE(WaitForPage("Links"));
  // The toplevel count taken here must be unchanged after both new-window requests, proving no
  // window opened.
  const int windowsBefore = static_cast<int>(g_list_length(gtk_window_list_toplevels()));

  // The scripts end in "0" so their completion value is a plain number and RunScript gets a result
  // back.
  RunScript("document.getElementById('blank').click(); 0");
  ASSERT_TRUE(WaitForPage("Page B"));
  EXPECT_EQ(Address(), site_.Address("/b"));

  RunScript("window.open('/c'); 0");
  ASSERT_TRUE(WaitForPage("Page C"));
  EXPECT_EQ(Address(), site_.Address("/c"));
  EXPECT_EQ(static_cast<int>(g_list_length(gtk_window_list_toplevels())), windowsBefore);

  // window.close() must be ignored; loading another page afterwards shows the window and all five
  // components survived it.
  RunScript("window.close(); 0");
  // The window and its view carry on: the next page still loads in them.
  TypeAndEnter(site_.Address("/a"));
  ASSERT_TRUE(WaitForPage("Page A"));
  EXPECT_FALSE(window_->IsClosed());
  EXPECT_EQ(window_->ComponentCount(), 5u);
}

TEST_F(BrowserViewTest, TerminatedWebProcessAsksToReloadAndThenShowsTheDetails) {
  Open(site_.Address("/a"));
  ASSERT_TRUE(WaitForView());
  ASSERT_TRUE(WaitForPage("Page A"));
  const int before = site_.Requests("/a");

  // Answers Yes to the crash question, so the page reloads, and OK to the details box.
  MessageBoxRecorder boxes([](const SeenMessageBox& box) {
    return box.title == kRenderProcessExitedCaption ? GTK_RESPONSE_YES : GTK_RESPONSE_OK;
  });
  // A reference into the recorder, so it sees boxes added while RunUntil runs the loop.
  const std::vector<SeenMessageBox>& seen = boxes.Seen();
  webkit_web_view_terminate_web_process(window_->BrowserView());
  // Two boxes are expected: the reload question, then the details of the failed child process.
  ASSERT_TRUE(RunUntil([&] { return seen.size() == 2; }, kPageTimeout));

  EXPECT_EQ(seen[0].title, "Web page unresponsive");
  EXPECT_EQ(seen[0].text, "Browser render process exited unexpectedly. Reload page?");
  EXPECT_EQ(seen[0].owner, window_->Window());
  EXPECT_EQ(seen[1].title, "Child process failed");
  EXPECT_EQ(seen[1].text,
            "Kind: web process\n"
            "Reason: terminated by the program\n");
  EXPECT_EQ(seen[1].owner, window_->Window());
  // Yes reloaded the page in a new web process.
  EXPECT_TRUE(RunUntil([&] { return site_.Requests("/a") == before + 1; }, kPageTimeout));
  ASSERT_TRUE(WaitForPage("Page A"));
  EXPECT_EQ(RunScript("document.getElementById('a').textContent"), "\"A\"");
}

// Each wheel step moves along the zoom levels: 1.0 to 1.1 to 1.25, then two steps down back to
// 1.0, and the title suffix is replaced each time, not appended.
TEST_F(BrowserViewTest, CtrlWheelZoomsAndTheTitleSuffixIsReplaced) {
  Open(site_.Address("/a"));
  ASSERT_TRUE(WaitForView());
  ASSERT_TRUE(WaitForPage("Page A"));
  GtkWidget* view = GTK_WIDGET(window_->BrowserView());
  CtrlWheel(view, GDK_SCROLL_UP);
  // Checked without running the loop because CtrlWheel dispatches the event synchronously.
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(window_->BrowserView()), 1.1);
  EXPECT_EQ(gtk_window_get_title(window_->Window()), std::string("Trawlbox - Page A (Zoom: 110%)"));
  CtrlWheel(view, GDK_SCROLL_UP);
  EXPECT_EQ(gtk_window_get_title(window_->Window()), std::string("Trawlbox - Page A (Zoom: 125%)"));
  CtrlWheel(view, GDK_SCROLL_DOWN);
  CtrlWheel(view, GDK_SCROLL_DOWN);
  EXPECT_EQ(gtk_window_get_title(window_->Window()), std::string("Trawlbox - Page A (Zoom: 100%)"));
}

TEST_F(BrowserViewTest, TabListSkipsDisabledControlsAndEntersTheViewAtEitherEnd) {
  Open(site_.Address("/a"));
  ASSERT_TRUE(WaitForView());
  ASSERT_TRUE(WaitForPage("Page A"));
  Toolbar& toolbar = window_->GetToolbar();
  DownloadSetting& panel = window_->GetDownloadSetting();
  // Reload is on; back, forward and cancel are off: Tab from reload goes to the panel.
  gtk_widget_grab_focus(toolbar.Item(kReloadItem));
  SendKey(window_->Window(), GDK_KEY_Tab);
  EXPECT_EQ(Focus(), panel.GetCategoryBoxes()[0]);
  SendKey(window_->Window(), GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  EXPECT_EQ(Focus(), toolbar.Item(kReloadItem));
  // Shift+Tab from the address edit and Tab from "采集商品信息" go into the view.
  gtk_widget_grab_focus(toolbar.Item(kAddressEditIndex));
  SendKey(window_->Window(), GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  EXPECT_TRUE(FocusIsInTheView());
  gtk_widget_grab_focus(panel.GetCollectProductButton());
  SendKey(window_->Window(), GDK_KEY_Tab);
  EXPECT_TRUE(FocusIsInTheView());
  // "采集评论" is not in the list.
  auto* control = window_->FindComponent<ControlComponent>();
  const auto& list = control->TabList();
  // 6 + 5 + 2 + 6 + 1 gives 20 entries; indices 11 and 12 are the first two after the first 6 + 5.
  EXPECT_EQ(list.size(), 6u + 5u + 2u + 6u + 1u);
  EXPECT_EQ(list[6 + 5], panel.GetOriginalsBox());
  EXPECT_EQ(list[6 + 6], panel.GetWriteJsonBox());
  EXPECT_EQ(std::count(list.begin(), list.end(), panel.GetCollectCommentsButton()), 0);

  // Ctrl+A selects the whole address; Enter on a focused button does nothing.
  toolbar.SetAddressText(site_.Address("/b"));
  gtk_widget_grab_focus(toolbar.Item(kAddressEditIndex));
  // Clears the selection first, so the bounds checked below come from Ctrl+A alone.
  gtk_editable_select_region(GTK_EDITABLE(toolbar.Item(kAddressEditIndex)), 0, 0);
  SendKey(window_->Window(), GDK_KEY_a, GDK_CONTROL_MASK);
  int start = -1;
  int end = -1;
  ASSERT_TRUE(gtk_editable_get_selection_bounds(GTK_EDITABLE(toolbar.Item(kAddressEditIndex)),
                                                &start, &end));
  EXPECT_EQ(start, 0);
  // A selection from 0 to the address length covers the whole text.
  EXPECT_EQ(end, static_cast<int>(site_.Address("/b").size()));
  gtk_widget_grab_focus(toolbar.Item(kGoItem));
  SendKey(window_->Window(), GDK_KEY_Return);
  // Enter in the address edit does navigate; by then the button's Enter would have too.
  gtk_widget_grab_focus(toolbar.Item(kAddressEditIndex));
  toolbar.SetAddressText(site_.Address("/c"));
  SendKey(window_->Window(), GDK_KEY_Return);
  ASSERT_TRUE(WaitForPage("Page C"));
  // No request for /b proves the earlier Return on Go did nothing; had it navigated, /b would have
  // been requested before /c finished loading.
  EXPECT_EQ(site_.Requests("/b"), 0);
}

TEST_F(BrowserViewTest, CtrlWRemovesTheViewEmptiesTheToolbarAndTheCollectButtonsDoNothing) {
  Open(site_.Address("/a"));
  ASSERT_TRUE(WaitForView());
  ASSERT_TRUE(WaitForPage("Page A"));
  // The picture is taken once the page has painted: two animation frames have passed.
  RunScript(
      "window.trawlboxPainted = false; requestAnimationFrame(function () {"
      " requestAnimationFrame(function () { window.trawlboxPainted = true; }); }); 0");
  ASSERT_TRUE(RunUntil([&] { return RunScript("window.trawlboxPainted") == "true"; }));

  // The window with a page, kept as a test artefact.
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_->Window()));
  // Captures the whole toplevel, page included, and saves it as a PNG in the build folder.
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(native, 0, 0, gdk_window_get_width(native),
                                               gdk_window_get_height(native));
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(
      gdk_pixbuf_save(shot, TRAWLBOX_BINARY_DIR "/browser-window.png", "png", nullptr, nullptr));
  g_object_unref(shot);

  // Ctrl+W removes the view and all components but keeps the window open, with an empty address
  // and plain "Trawlbox" title.
  SendKey(window_->Window(), GDK_KEY_w, GDK_CONTROL_MASK);
  EXPECT_EQ(window_->BrowserView(), nullptr);
  EXPECT_EQ(window_->ComponentCount(), 0u);
  EXPECT_FALSE(window_->IsClosed());
  EXPECT_EQ(Address(), "");
  for (int i = 0; i < kToolbarItemCount; ++i) EXPECT_FALSE(Enabled(i)) << "item " << i;
  EXPECT_STREQ(gtk_window_get_title(window_->Window()), "Trawlbox");

  int dialogs = 0;
  // Counts any dialog instead of answering silently, so a dialog from the collect buttons would
  // show up as a nonzero count.
  DialogAnswerer answer([&](GtkWidget*) {
    ++dialogs;
    return GTK_RESPONSE_OK;
  });
  gtk_button_clicked(GTK_BUTTON(window_->GetDownloadSetting().GetCollectProductButton()));
  gtk_button_clicked(GTK_BUTTON(window_->GetDownloadSetting().GetCollectCommentsButton()));
  // Nothing may open: a short run of the loop gives a dialog the chance to show.
  RunFor(std::chrono::milliseconds(200));
  EXPECT_EQ(dialogs, 0);
  EXPECT_FALSE(window_->IsClosed());
}

TEST_F(BrowserViewTest, TheLocationButtonsAreTakenByTheViewsComponent) {
  Open("none");
  ASSERT_TRUE(WaitForView());
  // "打开位置" with an empty location says so, in a box without owner.
  std::vector<SeenMessageBox> seen;
  {
    MessageBoxRecorder boxes;
    // Control 2 is the open-location button; with no location chosen it only shows a box.
    gtk_button_clicked(GTK_BUTTON(window_->GetDownloadSetting().GetSaveControl(2)));
    seen = boxes.Seen();
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, "请先选择保存位置");
  // The box has no owner window.
  EXPECT_EQ(seen[0].owner, nullptr);
}

// One creation failure: the mode requested, whether the user data folder is made a file first, and
// the exact box title and text expected.
struct CreationFailureCase {
  const char* name;
  CreationMode mode;
  bool userDataFolderIsAFile;
  std::string title;
  std::string text;
};

// Test names and failure reports show the case by its name.
void PrintTo(const CreationFailureCase& c, std::ostream* os) { *os << c.name; }

// Reuses the view fixture, so Open, Enabled and TearDown work the same for each case.
class BrowserCreationFailureTest : public BrowserViewTest,
                                   public ::testing::WithParamInterface<CreationFailureCase> {};

TEST_P(BrowserCreationFailureTest, ShowsTheBoxAndLeavesTheWindowWithoutAView) {
  const CreationFailureCase& c = GetParam();
  std::string dataFolder;
  // A file where the user data folder should be makes folder creation fail before any view exists.
  if (c.userDataFolderIsAFile) {
    dataFolder = folder_.Path() + "/a-file";
    std::ofstream(dataFolder) << "x";
  }
  // The recorder exists before Open, so it catches the box shown during creation.
  MessageBoxRecorder boxes;
  const std::vector<SeenMessageBox>& seen = boxes.Seen();
  Open("", c.mode, dataFolder);
  ASSERT_TRUE(RunUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen[0].title, c.title);
  EXPECT_EQ(seen[0].text, c.text);
  EXPECT_EQ(seen[0].owner, window_->Window());
  // After the failure the window has no view, no components and no enabled toolbar items.
  EXPECT_EQ(window_->BrowserView(), nullptr);
  EXPECT_EQ(window_->ComponentCount(), 0u);
  for (int i = 0; i < kToolbarItemCount; ++i) EXPECT_FALSE(Enabled(i)) << "item " << i;
}

// Each composition mode fails with its own box; the texts are compared as given, "\r\n" separators
// included.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserCreationFailureTest,
    ::testing::Values(
        CreationFailureCase{"UserDataFolderIsAFile", CreationMode::Windowed, true, "Error",
                            "User data folder cannot be created because a file with the same "
                            "name already exists."},
        CreationFailureCase{"DCompVisual", CreationMode::VisualDComp, false,
                            "Create with Windowless DComp Visual Failed",
                            "Attempting to create WebView using DComp Visual is not supported.\r\n"
                            "DComp device creation failed.\r\n"
                            "Current OS may not support DComp."},
        CreationFailureCase{"DCompTarget", CreationMode::TargetDComp, false,
                            "Create with Windowless DComp Visual Failed",
                            "Attempting to create WebView using DComp Visual is not supported.\r\n"
                            "DComp device creation failed.\r\n"
                            "Current OS may not support DComp."},
        CreationFailureCase{"WinCompVisual", CreationMode::VisualWinComp, false,
                            "Create with Windowless WinComp Visual Failed",
                            "Attempting to create WebView using WinComp Visual is not "
                            "supported.\r\nWinComp compositor creation failed.\r\n"
                            "Current OS may not support WinComp."}),
    [](const ::testing::TestParamInfo<CreationFailureCase>& info) {
      // Names each instance after its case, e.g.
      // Cases/BrowserCreationFailureTest.ShowsTheBoxAndLeavesTheWindowWithoutAView/DCompTarget.
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace trawlbox
