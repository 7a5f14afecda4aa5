/*
 * Exercises the main application window through GTK. The fixture opens a main window with no
 * browser, backed by a settings file in a fresh temporary folder, and takes an extra reference so
 * the object outlives its native window. It then waits until the window is mapped and its view
 * area has width. Tests drive the window through menu items, key presses, dispatched commands and
 * native close requests, then read back titles, visibility, allocations, drawn pixels and the live
 * window count. Tests that compare allocations call Settle first, because layout and allocation
 * arrive over later frames.
 */
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/frame/AppWindow.h"
#include "app/frame/MainMenu.h"
#include "app/frame/SplashPicture.h"
#include "app/gtk/SystemFont.h"
#include "app/logic/DownloadSettingLayout.h"
#include "tests/gui/WindowTestSupport.h"

namespace trawlbox {
namespace {

using windowtest::AllocatedRect;
using windowtest::DialogAnswerer;
using windowtest::MessageBoxRecorder;
using windowtest::RunFor;
using windowtest::RunFrames;
using windowtest::RunUntil;
using windowtest::SendKey;
using windowtest::TempFolder;

// A component that writes down what it sees and takes the commands it is told to.
class RecordingComponent : public ComponentBase {
 public:
  // `log` is held by reference, so it must outlive the component. `takes` lists the command ids
  // this component claims as handled.
  RecordingComponent(std::string name, std::vector<std::string>& log, std::vector<int> takes = {})
      : name_(std::move(name)), log_(log), takes_(std::move(takes)) {}
  // Logging the deletion lets tests check the order in which the window destroys its components.
  ~RecordingComponent() override { log_.push_back(name_ + " deleted"); }

  // Only commands are logged. Returning true for an id in `takes_` reports the command as handled,
  // which is what stops later components from seeing it in the dispatch test.
  bool OnWindowMessage(WindowServices&, const WindowMessage& message) override {
    if (message.kind != WindowMessageKind::Command) return false;
    log_.push_back(name_ + " saw " + std::to_string(message.commandId));
    return std::find(takes_.begin(), takes_.end(), message.commandId) != takes_.end();
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  std::vector<int> takes_;
};

// Runs gtk_main until it returns by itself; false when it had to be ended after `limit`.
bool MainLoopEndsWithin(std::chrono::seconds limit) {
  bool timedOut = false;
  // If the loop never ends by itself, the guard timer sets the flag and quits it, so the test
  // still returns. Example: a limit of 20 s fires after 20 s and makes the result false.
  const guint guard = g_timeout_add_seconds(
      static_cast<guint>(limit.count()),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      &timedOut);
  gtk_main();
  // When the loop ended on its own, the pending timer is removed. Otherwise it would fire later
  // with a pointer to this frame's `timedOut`.
  if (!timedOut) g_source_remove(guard);
  return !timedOut;
}

class AppWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    AppWindowOptions options;
    options.isMainWindow = true;
    // The store points into an empty temporary folder, so no config.ini exists and the panel shows
    // its defaults.
    options.settingsStore = IniStore(folder_.Path() + "/config.ini", true);
    options.startBrowser = false;  // the frame alone; the browser view has tests of its own
    window_ = AppWindow::Open(std::move(options));
    window_->AddRef();  // the test's own reference: the object outlives its native window
    // Every test needs a mapped window with a laid-out view area. An ASSERT failure here stops the
    // test before its body runs.
    ASSERT_TRUE(RunUntil([&] {
      return gtk_widget_get_mapped(GTK_WIDGET(window_->Window())) &&
             window_->ViewArea().Width() > 0;
    }));
  }
  void TearDown() override {
    // Close whatever main windows the test left open.
    if (!window_->IsClosed()) window_->CloseMainWindow();
    // Windows the test opened itself (Ctrl+N, Ctrl+T, OpenNewWindow) are found by title and closed
    // too. Only the list is freed; the windows are not.
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
      if (GTK_IS_WINDOW(item->data) &&
          g_strcmp0(gtk_window_get_title(GTK_WINDOW(item->data)), "Trawlbox") == 0) {
        gtk_window_close(GTK_WINDOW(item->data));
      }
    }
    g_list_free(windows);
    // Closing is not immediate, so teardown waits for the count of live windows to reach zero.
    EXPECT_TRUE(RunUntil([] { return AppWindow::LiveWindowCount() == 0; }));
    // Balances the AddRef in SetUp. It comes after the wait so the object is not released while
    // its native window is still closing.
    window_->Release();
  }

  // Lets the layout settle: the window has the size the desktop gave it, the client area spans
  // it, the last layout was made for the client area's current size, and every control of the
  // toolbar and the panel has the place that layout gave it.
  void Settle() {
    RunUntil([&] {
      int width = 0;
      int height = 0;
      gtk_window_get_size(window_->Window(), &width, &height);
      GtkWidget* top = GTK_WIDGET(window_->Window());
      GtkWidget* area = window_->ClientArea();
      // A mismatch means the desktop's resize has not reached the widgets yet, so any layout read
      // now would be for an old size.
      if (gtk_widget_get_allocated_width(top) != width ||
          gtk_widget_get_allocated_height(top) != height ||
          gtk_widget_get_allocated_width(area) != width) {
        return false;
      }
      // The controls are the panel's controls followed by every toolbar item. All of them must sit
      // where PlacedRect says they were placed.
      std::vector<GtkWidget*> controls(window_->GetDownloadSetting().Controls().begin(),
                                       window_->GetDownloadSetting().Controls().end());
      for (int i = 0; i < kToolbarItemCount; ++i) controls.push_back(window_->GetToolbar().Item(i));
      for (GtkWidget* control : controls) {
        if (AllocatedRect(control) != PlacedRect(area, control)) return false;
      }
      const Rect view = window_->ViewArea();
      // The view area must reach the client area's bottom and leave room on its right for the
      // panel.
      return view.bottom == gtk_widget_get_allocated_height(area) && view.right > 0 &&
             view.right < width;
    });
    // Placing the controls queued their allocation: two whole frames (layout, then paint)
    // carry it out.
    RunFrames(GTK_WIDGET(window_->Window()), 2);
  }

  TempFolder folder_;
  AppWindow* window_ = nullptr;
};

TEST_F(AppWindowTest, ShowsTheTitledWindowWithMenuToolbarAndPanel) {
  EXPECT_STREQ(gtk_window_get_title(window_->Window()), "Trawlbox");
  EXPECT_EQ(AppWindow::LiveWindowCount(), 1);
  EXPECT_TRUE(gtk_widget_get_visible(window_->MenuBar()));
  for (int i = 0; i < kToolbarItemCount; ++i) {
    GtkWidget* item = window_->GetToolbar().Item(i);
    EXPECT_TRUE(gtk_widget_get_mapped(item)) << "toolbar item " << i;
    // Every toolbar item is shown but starts insensitive.
    EXPECT_FALSE(gtk_widget_get_sensitive(item)) << "toolbar item " << i << " starts disabled";
  }
  for (GtkWidget* control : window_->GetDownloadSetting().Controls()) {
    EXPECT_TRUE(gtk_widget_get_mapped(control)) << "panel control " << ControlId(control);
  }
  // No config.ini: the panel shows its defaults.
  DownloadSetting& panel = window_->GetDownloadSetting();
  EXPECT_EQ(panel.RuleText(), "{title}");
  EXPECT_EQ(panel.SaveLocationText(), "");
  EXPECT_FALSE(panel.IsSubfolderChecked());
  for (int c = 0; c < kCategoryCount; ++c) EXPECT_FALSE(panel.IsCategoryChecked(c));
  EXPECT_EQ(panel.HintText(), kRuleHintText);
}

TEST_F(AppWindowTest, TheMenuBarHasEveryItemWithItsMnemonicAndIdInOrder) {
  struct Item {
    std::string label;
    int id;
  };
  const std::vector<std::pair<std::string, std::vector<Item>>> expected = {
      {"文件(_F)", {{"退出(_Q)", 105}}},
      {"设置(_S)", {{"设置 User Agent", 32778}, {"设置浏览器语言", 192}, {"切换置顶", 300}}},
      {"清除浏览数据(_C)",
       {{"清除所有数据", 2015},
        {"清除缓存和Cookie", 2010},
        {"清除缓存", 2009},
        {"清除磁盘缓存", 2011},
        {"清除 Cookie", 2008},
        {"清除浏览记录", 2014},
        {"清除下载记录", 2012},
        {"清除自动填充表单", 2013}}},
      {"帮助(_H)", {{"关于(A)", 104}}},
  };
  GList* tops = gtk_container_get_children(GTK_CONTAINER(window_->MenuBar()));
  // These ASSERTs stop the test before indexing past the end of `expected` when a menu has too
  // many entries.
  ASSERT_EQ(g_list_length(tops), expected.size());
  size_t t = 0;
  for (GList* top = tops; top; top = top->next, ++t) {
    GtkMenuItem* menuItem = GTK_MENU_ITEM(top->data);
    EXPECT_EQ(gtk_menu_item_get_label(menuItem), expected[t].first);
    // The underline flag makes "_F" and similar markers act as mnemonics rather than appear as
    // text.
    EXPECT_TRUE(gtk_menu_item_get_use_underline(menuItem));
    GList* items = gtk_container_get_children(GTK_CONTAINER(gtk_menu_item_get_submenu(menuItem)));
    ASSERT_EQ(g_list_length(items), expected[t].second.size()) << expected[t].first;
    size_t i = 0;
    for (GList* item = items; item; item = item->next, ++i) {
      EXPECT_EQ(gtk_menu_item_get_label(GTK_MENU_ITEM(item->data)), expected[t].second[i].label);
      EXPECT_EQ(ControlId(GTK_WIDGET(item->data)), expected[t].second[i].id);
    }
    g_list_free(items);
  }
  g_list_free(tops);
}

TEST_F(AppWindowTest, TheExitMenuItemClosesTheWindow) {
  GList* tops = gtk_container_get_children(GTK_CONTAINER(window_->MenuBar()));
  // The exit item is the first item of the first top-level menu. Its label is checked before it is
  // activated.
  GtkWidget* fileMenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(tops->data));
  g_list_free(tops);
  GList* items = gtk_container_get_children(GTK_CONTAINER(fileMenu));
  GtkWidget* exit = GTK_WIDGET(items->data);
  g_list_free(items);
  ASSERT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(exit)), "退出(_Q)");
  gtk_menu_item_activate(GTK_MENU_ITEM(exit));
  // Activation closes the window at once, without running the loop.
  EXPECT_TRUE(window_->IsClosed());
  EXPECT_EQ(AppWindow::LiveWindowCount(), 0);
}

TEST_F(AppWindowTest, ADesktopTextSizeChangeRebuildsTheToolbarFontFromTheQueue) {
  GtkSettings* settings = gtk_settings_get_default();
  gint originalDpi = 0;
  // The desktop DPI is read first so it can be restored.
  g_object_get(settings, "gtk-xft-dpi", &originalDpi, nullptr);
  const int before = window_->GetToolbar().FontPixelHeight();
  EXPECT_EQ(before, ToolbarFontHeight(SystemFont::PixelHeight(), 1.0f, 1.0));

  // gtk-xft-dpi is in 1024ths of a dot per inch. 120 dpi against the 96 that gives 1.0 is 120 / 96
  // = 1.25.
  g_object_set(settings, "gtk-xft-dpi", 120 * 1024, nullptr);  // text at 125 %
  EXPECT_DOUBLE_EQ(window_->TextScale(), 1.25);
  // The scale changes at once, but the toolbar font is rebuilt only when the queued call runs.
  EXPECT_EQ(window_->GetToolbar().FontPixelHeight(), before) << "rebuilt later, not at once";
  const int expected = ToolbarFontHeight(SystemFont::PixelHeight(), 1.0f, 1.25);
  const bool rebuilt = RunUntil([&] {
    return std::abs(windowtest::FontOf(window_->GetToolbar().Item(1)).pixels - expected) <
           windowtest::kFontTolerance;
  });
  // The DPI is restored before the result is asserted, so a failure does not leave the changed
  // setting for later tests.
  g_object_set(settings, "gtk-xft-dpi", originalDpi, nullptr);
  EXPECT_TRUE(rebuilt) << "drawn at " << windowtest::FontOf(window_->GetToolbar().Item(1)).pixels;
  EXPECT_EQ(window_->GetToolbar().FontPixelHeight(), expected);
}

TEST_F(AppWindowTest, LayoutPutsToolbarThenPanelThenViewAreaByTheFormulas) {
  Settle();
  GtkAllocation client;
  gtk_widget_get_allocation(window_->ClientArea(), &client);
  const Rect whole{0, 0, client.width, client.height};
  const auto toolbarMetric = SystemFont::LineHeight(window_->GetToolbar().Item(0));
  // The expected geometry comes from the same layout functions. The toolbar takes its part of the
  // whole client area, and `bar.rest` is what the panel is laid out in.
  const ToolbarGeometry bar = LayoutToolbar(whole, 1.0f, window_->TextScale(), toolbarMetric);
  const auto panelMetric = SystemFont::LineHeight(window_->GetDownloadSetting().GetSaveControl(0));
  const DownloadSettingGeometry panel =
      LayoutDownloadSetting(bar.rest, 1.0f, window_->TextScale(), panelMetric);

  for (int i = 0; i < kToolbarItemCount; ++i) {
    EXPECT_EQ(AllocatedRect(window_->GetToolbar().Item(i)), bar.items[i]) << "toolbar item " << i;
  }
  EXPECT_EQ(AllocatedRect(window_->GetDownloadSetting().Controls()[0]), panel.downloadGroup);
  EXPECT_EQ(AllocatedRect(window_->GetDownloadSetting().GetCollectProductButton()),
            panel.collectProduct);
  EXPECT_EQ(window_->ViewArea(), panel.browserArea);
  // The view area ends where the panel begins and runs to the client area's bottom.
  EXPECT_EQ(window_->ViewArea().right, client.width - panel.panelWidth);
  EXPECT_EQ(window_->ViewArea().bottom, client.height);
}

TEST_F(AppWindowTest, ResizingLaysOutAgainAndTheWindowStaysAtLeast800By600) {
  gtk_window_resize(window_->Window(), 1500, 900);
  // At 1500 wide the panel takes 1500 / 4 = 375, so the view area ends at 1125.
  ASSERT_TRUE(RunUntil([&] { return window_->ViewArea().right == 1500 - 375; }))
      << "a quarter of 1500 is the panel";
  gtk_window_resize(window_->Window(), 300, 200);
  // The test waits until the shrink has started; otherwise Settle could settle on the old 1500
  // size.
  RunUntil([&] {
    int w = 0;
    int h = 0;
    gtk_window_get_size(window_->Window(), &w, &h);
    return w < 1500;
  });
  Settle();
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_->Window(), &width, &height);
  // 300 by 200 is below the window's minimum, so it stays at 800 by 600. At 800 wide the panel is
  // 320, not a quarter of 800.
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  EXPECT_EQ(window_->ViewArea().right, 800 - 320);
}

TEST_F(AppWindowTest, TheSplashPictureIsDrawnStretchedOverTheViewArea) {
  Settle();
  const Rect area = window_->ViewArea();
  ASSERT_GT(area.Width(), 0);
  GtkAllocation client;
  gtk_widget_get_allocation(window_->ClientArea(), &client);
  // The client area is drawn into an image surface of its own size, which can only be made once it
  // has a GDK window.
  cairo_surface_t* shown = gtk_widget_get_window(window_->ClientArea())
                               ? gdk_window_create_similar_image_surface(
                                     gtk_widget_get_window(window_->ClientArea()),
                                     CAIRO_FORMAT_ARGB32, client.width, client.height, 1)
                               : nullptr;
  ASSERT_NE(shown, nullptr);
  cairo_t* cr = cairo_create(shown);
  gtk_widget_draw(window_->ClientArea(), cr);
  cairo_destroy(cr);

  cairo_surface_t* reference =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, client.width, client.height);
  cr = cairo_create(reference);
  // The reference draws the picture alone into the view area's rectangle on a surface of the same
  // size.
  SplashPicture::Draw(cr, area);
  cairo_destroy(cr);

  cairo_surface_flush(shown);
  cairo_surface_flush(reference);
  // Each surface is walked with its own stride, since the two may differ.
  const int strideShown = cairo_image_surface_get_stride(shown);
  const int strideReference = cairo_image_surface_get_stride(reference);
  const unsigned char* a = cairo_image_surface_get_data(shown);
  const unsigned char* b = cairo_image_surface_get_data(reference);
  int differing = 0;
  int dark = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const auto* pa = reinterpret_cast<const uint32_t*>(a + y * strideShown) + x;
      const auto* pb = reinterpret_cast<const uint32_t*>(b + y * strideReference) + x;
      // Pixels are native 32-bit ARGB words. Masking with 0xffffff compares colour and ignores
      // alpha.
      if ((*pa & 0xffffff) != (*pb & 0xffffff)) ++differing;
      // (>> 8) & 0xff is the green channel. Below half of it counts as dark.
      if (((*pa >> 8) & 0xff) < 0x80) ++dark;  // the picture's text and dots
    }
  }
  cairo_surface_destroy(shown);
  cairo_surface_destroy(reference);
  EXPECT_EQ(differing, 0) << "the view area shows exactly the stretched picture";
  EXPECT_GT(dark, 500) << "the picture shows its text";
}

TEST_F(AppWindowTest, ComponentsSeeCommandsInOrderBeforeTheWindowAndTheFirstTakerEndsIt) {
  std::vector<std::string> log;
  window_->AddComponent(std::make_unique<RecordingComponent>("first", log));
  // Only "second" claims 520, so "third" must never see it.
  window_->AddComponent(std::make_unique<RecordingComponent>("second", log, std::vector<int>{520}));
  window_->AddComponent(std::make_unique<RecordingComponent>("third", log));

  gtk_button_clicked(GTK_BUTTON(window_->GetDownloadSetting().GetCollectProductButton()));
  // The collect-product button sends command 520. "first" sees it, "second" takes it, and dispatch
  // stops there.
  EXPECT_EQ(log, (std::vector<std::string>{"first saw 520", "second saw 520"}));

  // A menu command nobody takes reaches the window: "退出" closes it, deleting the
  // components last first on the way.
  log.clear();
  window_->DispatchCommand(kCommandExit);
  EXPECT_EQ(log, (std::vector<std::string>{"first saw 105", "second saw 105", "third saw 105",
                                           "third deleted", "second deleted", "first deleted"}));
  EXPECT_TRUE(window_->IsClosed());
}

TEST_F(AppWindowTest, FindAndTakeComponentByKind) {
  std::vector<std::string> log;
  // A distinct derived type, so the lookup by kind can tell it from the plain component.
  struct Other : RecordingComponent {
    using RecordingComponent::RecordingComponent;
  };
  window_->AddComponent(std::make_unique<RecordingComponent>("plain", log));
  window_->AddComponent(std::make_unique<Other>("other", log));
  EXPECT_NE(window_->FindComponent<Other>(), nullptr);
  // `taken` is declared after `log`, so its destructor writes "other deleted" before `log` is
  // destroyed. That happens after the check below.
  std::unique_ptr<Other> taken = window_->TakeComponent<Other>();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(window_->ComponentCount(), 1u);
  EXPECT_EQ(window_->FindComponent<Other>(), nullptr);
  // Without this, teardown would delete "plain" after `log` was gone, and its destructor would
  // write to a dead vector.
  window_->DeleteComponents();  // while the log still exists
  EXPECT_EQ(log, (std::vector<std::string>{"plain deleted"}));
}

TEST_F(AppWindowTest, TitleShowsProfileAndDocumentAndCloseBrowserForgetsThem) {
  window_->SetProfileName("A");
  window_->SetDocumentTitle("B");
  // The title joins the non-empty parts with " - ". An empty profile or document name drops its
  // part.
  EXPECT_STREQ(gtk_window_get_title(window_->Window()), "Trawlbox - A - B");
  window_->SetProfileName("");
  EXPECT_STREQ(gtk_window_get_title(window_->Window()), "Trawlbox - B");
  window_->SetProfileName("A");
  window_->SetDocumentTitle("");
  EXPECT_STREQ(gtk_window_get_title(window_->Window()), "Trawlbox - A");
  window_->SetDocumentTitle("B");
  // Closing the browser clears both names but keeps the window open.
  EXPECT_TRUE(window_->CloseBrowser(false));
  EXPECT_STREQ(gtk_window_get_title(window_->Window()), "Trawlbox");
  EXPECT_FALSE(window_->IsClosed()) << "the window stays without a view";
}

TEST_F(AppWindowTest, TheCloseBoxClosesTheWindowAndEndsTheMainLoop) {
  // The close is queued as an idle call so it happens inside gtk_main, as a click on the close box
  // would.
  g_idle_add(
      [](gpointer window) -> gboolean {
        gtk_window_close(GTK_WINDOW(window));  // delete-event, as from the close box
        return G_SOURCE_REMOVE;
      },
      window_->Window());
  // gtk_main returns when the last main window is gone.
  EXPECT_TRUE(MainLoopEndsWithin(std::chrono::seconds(20)));
  EXPECT_TRUE(window_->IsClosed());
  EXPECT_EQ(AppWindow::LiveWindowCount(), 0);
}

TEST_F(AppWindowTest, CtrlQClosesTheWindow) {
  SendKey(window_->Window(), GDK_KEY_q, GDK_CONTROL_MASK);
  EXPECT_TRUE(window_->IsClosed());
  EXPECT_EQ(AppWindow::LiveWindowCount(), 0);
}

TEST_F(AppWindowTest, HoldingCtrlNOpensOneWindowNotOnePerRepeat) {
  // Two presses held down count as one: only the first opens a window.
  SendKey(window_->Window(), GDK_KEY_n, GDK_CONTROL_MASK, /*release=*/false);
  SendKey(window_->Window(), GDK_KEY_n, GDK_CONTROL_MASK, /*release=*/false);  // auto-repeat
  SendKey(window_->Window(), GDK_KEY_n, GDK_CONTROL_MASK, /*release=*/true);   // repeat, release
  EXPECT_EQ(AppWindow::LiveWindowCount(), 2);
  // Each Ctrl+T opens another window.
  SendKey(window_->Window(), GDK_KEY_t, GDK_CONTROL_MASK);  // Ctrl+T: another, on this thread
  EXPECT_EQ(AppWindow::LiveWindowCount(), 3);
  SendKey(window_->Window(), GDK_KEY_n, GDK_SHIFT_MASK);  // no Ctrl: nothing
  EXPECT_EQ(AppWindow::LiveWindowCount(), 3);
}

TEST_F(AppWindowTest, ClosingTheFirstOfTwoWindowsKeepsTheLoopUntilTheLastIsGone) {
  window_->OpenNewWindow();
  ASSERT_EQ(AppWindow::LiveWindowCount(), 2);
  AppWindow* second = nullptr;
  // The second window is the other live "Trawlbox" top level.
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* secondNative = nullptr;
  for (GList* item = windows; item; item = item->next) {
    // The second window is any other top level with the same title. The first window's own pointer
    // is excluded.
    if (GTK_WINDOW(item->data) != window_->Window() &&
        g_strcmp0(gtk_window_get_title(GTK_WINDOW(item->data)), "Trawlbox") == 0) {
      secondNative = GTK_WINDOW(item->data);
    }
  }
  g_list_free(windows);
  ASSERT_NE(secondNative, nullptr);
  (void)second;

  g_idle_add(
      [](gpointer window) -> gboolean {
        gtk_window_close(GTK_WINDOW(window));
        return G_SOURCE_REMOVE;
      },
      window_->Window());
  // -1 means the poll never reached its step.
  int stillRunningAfterFirst = -1;
  struct Step {
    GtkWindow* second;
    int* stillRunning;
    // `waiting` records whether the poll still runs.
    bool waiting = true;
  } step{secondNative, &stillRunningAfterFirst};
  // Once the first window is gone, however long its closing takes, the loop still runs: the
  // count is read from inside it, then the second window is closed.
  const guint poll = g_timeout_add(
      10,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<Step*>(data);
        if (AppWindow::LiveWindowCount() > 1) return G_SOURCE_CONTINUE;
        *s->stillRunning = AppWindow::LiveWindowCount();
        gtk_window_close(s->second);
        s->waiting = false;
        return G_SOURCE_REMOVE;
      },
      &step);
  EXPECT_TRUE(MainLoopEndsWithin(std::chrono::seconds(20)));
  // If the loop ended before the poll finished, the poll is removed, since it points at `step` on
  // this stack frame.
  if (step.waiting) g_source_remove(poll);
  EXPECT_EQ(stillRunningAfterFirst, 1) << "the loop ran on with one window left";
  EXPECT_EQ(AppWindow::LiveWindowCount(), 0);
}

TEST_F(AppWindowTest, AltQuestionMarkAndAltSlashOpenTheAboutBox) {
  for (unsigned key : {GDK_KEY_question, GDK_KEY_slash}) {
    int shown = 0;
    bool modalToWindow = false;
    {
      // Dialogs with other titles are not counted. The answerer lives only inside this block, so
      // the counts are final when it ends.
      DialogAnswerer answer([&](GtkWidget* dialog) -> int {
        if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(dialog)), "关于 Trawlbox") != 0) return 0;
        ++shown;
        modalToWindow = gtk_window_get_modal(GTK_WINDOW(dialog)) &&
                        gtk_window_get_transient_for(GTK_WINDOW(dialog)) == window_->Window();
        return GTK_RESPONSE_OK;
      });
      // GDK_MOD1_MASK is Alt. Both Alt+? and Alt+/ must open the box exactly once.
      SendKey(window_->Window(), key, GDK_MOD1_MASK);
    }
    EXPECT_EQ(shown, 1) << "key " << key;
    EXPECT_TRUE(modalToWindow);
  }
  // The menu's "关于(A)" opens the same box.
  int shown = 0;
  {
    DialogAnswerer answer([&](GtkWidget* dialog) -> int {
      shown += g_strcmp0(gtk_window_get_title(GTK_WINDOW(dialog)), "关于 Trawlbox") == 0;
      return GTK_RESPONSE_CANCEL;
    });
    window_->DispatchCommand(kCommandAbout);
  }
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(window_->IsClosed());
}

TEST_F(AppWindowTest, DeferredCallsRunInOrderAndNeverAfterTheWindowIsGone) {
  std::vector<int> ran;
  // Each call captures its own `i`, so the vector shows the order in which the calls ran.
  for (int i = 0; i < 5; ++i) window_->PostDeferredCall([&ran, i] { ran.push_back(i); });
  ASSERT_TRUE(RunUntil([&] { return ran.size() == 5; }));
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));

  // The queue is kept by shared pointer so the test can post to it after the window has closed.
  std::shared_ptr<DeferredCallQueue> kept = window_->DeferredCalls();
  auto token = std::make_shared<int>(0);
  int late = 0;
  window_->PostDeferredCall([&late, token] { ++late; });  // waiting when the window closes
  window_->CloseMainWindow();
  // After closing, Post refuses the call and returns false.
  EXPECT_FALSE(kept->Post([&late, token] { ++late; }));  // posted after it closed
  // Posting from another thread is also refused.
  std::thread worker([&] { kept->Post([&late, token] { ++late; }); });
  worker.join();
  // Every closure holding a copy of `token` must be destroyed. That covers both the one waiting at
  // close and the refused ones, after which only the test's copy is left. `late` of 0 shows none
  // of them ran.
  ASSERT_TRUE(RunUntil([&] { return token.use_count() == 1; })) << "freed, not leaked";
  EXPECT_EQ(late, 0);
}

TEST_F(AppWindowTest, ShowMessageLaterShowsABoxOwnedByTheWindowFromTheQueue) {
  MessageBoxRecorder boxes;
  std::thread worker(
      [&] { window_->ShowMessageLater("TrySuspend result (0x1) failed", "TrySuspend result"); });
  worker.join();
  EXPECT_TRUE(boxes.Seen().empty()) << "nothing is shown before the loop runs the call";
  ASSERT_TRUE(RunUntil([&] { return !boxes.Seen().empty(); }));
  EXPECT_EQ(boxes.Seen().back().title, "TrySuspend result");
  EXPECT_EQ(boxes.Seen().back().text, "TrySuspend result (0x1) failed");
  // The box's owner is this window.
  EXPECT_EQ(boxes.Seen().back().owner, window_->Window());
}

TEST_F(AppWindowTest, FullscreenHidesMenuAndToolbarAndLeavingBringsThemBack) {
  Settle();
  // Fullscreen hides the menu bar and toolbar but keeps the panel shown.
  window_->SetFullscreen(true);
  EXPECT_FALSE(gtk_widget_get_visible(window_->MenuBar()));
  EXPECT_FALSE(gtk_widget_get_visible(window_->GetToolbar().Item(0)));
  EXPECT_TRUE(gtk_widget_get_visible(window_->GetDownloadSetting().Controls()[0]));
  window_->SetFullscreen(false);
  EXPECT_TRUE(gtk_widget_get_visible(window_->MenuBar()));
  for (int i = 0; i < kToolbarItemCount; ++i) {
    EXPECT_TRUE(gtk_widget_get_visible(window_->GetToolbar().Item(i)));
  }
}

TEST_F(AppWindowTest, ThePanelButtonsDoNothingWithoutAView) {
  // The capture engine's component takes them while a view exists; without one they go
  // nowhere and open nothing.
  int dialogs = 0;
  {
    DialogAnswerer answer([&](GtkWidget*) {
      ++dialogs;
      return GTK_RESPONSE_OK;
    });
    // Panel command ids 512, 513, 520 and 521: each control carrying one of them is clicked.
    for (int id : {512, 513, 520, 521}) {
      for (GtkWidget* control : window_->GetDownloadSetting().Controls()) {
        if (ControlId(control) == id) gtk_button_clicked(GTK_BUTTON(control));
      }
    }
    // Nothing may open: a short run of the loop gives a dialog the chance to show.
    RunFor(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(dialogs, 0);
}

}  // namespace
}  // namespace trawlbox
