// The browser preference commands of the main window with the real WebKitGTK view and a
// loopback site that reports the headers the browser sent: user agent, preferred language,
// always on top and clearing browsing data.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "app/browser/BrowsingDataClearer.h"
#include "app/browser/SettingsComponent.h"
#include "app/capture/ControlComponent.h"
#include "app/dialogs/InputDialog.h"
#include "app/frame/AppWindow.h"
#include "app/frame/MainMenu.h"
#include "tests/gui/BrowserTestView.h"
#include "tests/gui/HeaderEchoSite.h"
#include "tests/gui/HeldWindow.h"
#include "tests/gui/InputDialogDriver.h"
#include "tests/gui/WindowTestSupport.h"

namespace trawlbox {
namespace {

using testing::HeaderEchoSite;
using testing::OtherWindowWithView;
using testing::ViewIn;
using windowtest::Answer;
using windowtest::CloseHeldWindow;
using windowtest::DialogAnswerer;
using windowtest::FieldText;
using windowtest::InputAnswer;
using windowtest::InputDialogDriver;
using windowtest::MainWindowOptions;
using windowtest::MessageDialogText;
using windowtest::OpenHeldWindow;
using windowtest::RunUntil;
using windowtest::SetFieldText;
using windowtest::TempFolder;

constexpr auto kPageTimeout = std::chrono::seconds(30);
constexpr const char* kCustomAgent = "TrawlboxTest/1.0 (loopback)";
constexpr const char* kLanguageTitle = "设置浏览器首选语言";

class BrowserPreferencesTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseHeldWindow(window_); }

  // Opens a window whose views open `path` of the site first, and waits for that request.
  void Open(const std::string& path) {
    window_ = OpenHeldWindow(MainWindowOptions(folder_, site_.Address(path)));
    ASSERT_TRUE(WaitForRequest(0));
  }
  // Waits until the site has seen more than `before` requests and the view ended its load.
  bool WaitForRequest(int before) {
    return RunUntil(
        [&] {
          WebKitWebView* view = window_->BrowserView();
          return site_.Last().requests > before && view && !webkit_web_view_is_loading(view);
        },
        kPageTimeout);
  }
  bool Reload() {
    const int before = site_.Last().requests;
    webkit_web_view_reload(window_->BrowserView());
    return WaitForRequest(before);
  }
  bool Recreate() {
    const int before = site_.Last().requests;
    window_->RecreateBrowser();
    return WaitForRequest(before);
  }

  // Runs a prompt command; `entry` (when not null) is typed before answering. Returns the
  // text the prompt offered.
  std::string Prompt(int command, const char* title, const char* entry, InputAnswer answer) {
    std::string offered;
    InputDialogDriver driver(title, [&](GtkWidget* dialog) {
      offered = FieldText(dialog, InputDialog::kInputId);
      if (entry != nullptr) SetFieldText(dialog, InputDialog::kInputId, entry);
      Answer(dialog, answer);
    });
    window_->DispatchCommand(command);
    EXPECT_TRUE(driver.Acted());
    return offered;
  }

  TempFolder folder_;
  HeaderEchoSite site_;
  AppWindow* window_ = nullptr;
};

TEST_F(BrowserPreferencesTest, CustomUserAgentReachesTheSiteAndIsOfferedAgain) {
  Open("/echo");
  const std::string engineAgent = site_.Last().userAgent;
  ASSERT_FALSE(engineAgent.empty());

  EXPECT_EQ(Prompt(kCommandUserAgent, "User Agent", kCustomAgent, InputAnswer::OkButton),
            engineAgent);
  ASSERT_TRUE(Reload());
  EXPECT_EQ(site_.Last().userAgent, kCustomAgent);

  // Cancel changes nothing; the custom text is what the prompt offers.
  EXPECT_EQ(Prompt(kCommandUserAgent, "User Agent", "Other/2.0", InputAnswer::CancelButton),
            kCustomAgent);
  ASSERT_TRUE(Reload());
  EXPECT_EQ(site_.Last().userAgent, kCustomAgent);
}

TEST_F(BrowserPreferencesTest, CustomUserAgentSurvivesTheViewsRecreation) {
  Open("/echo");
  Prompt(kCommandUserAgent, "User Agent", kCustomAgent, InputAnswer::EnterKey);
  WebKitWebView* first = window_->BrowserView();
  ASSERT_TRUE(Recreate());
  ASSERT_NE(window_->BrowserView(), first);
  EXPECT_EQ(site_.Last().userAgent, kCustomAgent);
  EXPECT_EQ(Prompt(kCommandUserAgent, "User Agent", nullptr, InputAnswer::CancelButton),
            kCustomAgent);
}

TEST_F(BrowserPreferencesTest, EmptyUserAgentRestoresTheEnginesDefault) {
  Open("/echo");
  const std::string engineAgent = site_.Last().userAgent;
  Prompt(kCommandUserAgent, "User Agent", kCustomAgent, InputAnswer::OkButton);
  ASSERT_TRUE(Reload());
  ASSERT_EQ(site_.Last().userAgent, kCustomAgent);

  Prompt(kCommandUserAgent, "User Agent", "", InputAnswer::OkButton);
  ASSERT_TRUE(Reload());
  EXPECT_EQ(site_.Last().userAgent, engineAgent);
  // None in force: the prompt offers the view's own user agent again, also after a
  // re-creation.
  ASSERT_TRUE(Recreate());
  EXPECT_EQ(site_.Last().userAgent, engineAgent);
  EXPECT_EQ(Prompt(kCommandUserAgent, "User Agent", nullptr, InputAnswer::EscapeKey), engineAgent);
}

TEST_F(BrowserPreferencesTest, LanguageReachesOnlyTheNextBrowser) {
  Open("/echo");
  const std::string before = site_.Last().acceptLanguage;
  ASSERT_EQ(before.find("fr-ca"), std::string::npos) << before;

  EXPECT_EQ(Prompt(kCommandBrowserLanguage, kLanguageTitle, "fr-ca", InputAnswer::OkButton), "");
  EXPECT_EQ(window_->PreferredLanguage(), "fr-ca");
  // The running view goes on asking as before.
  ASSERT_TRUE(Reload());
  EXPECT_EQ(site_.Last().acceptLanguage, before);

  // Cancel keeps the language; the prompt offers the one in force.
  EXPECT_EQ(Prompt(kCommandBrowserLanguage, kLanguageTitle, "de-de", InputAnswer::CancelButton),
            "fr-ca");
  EXPECT_EQ(window_->PreferredLanguage(), "fr-ca");

  ASSERT_TRUE(Recreate());
  EXPECT_EQ(site_.Last().acceptLanguage.rfind("fr-ca", 0), 0u) << site_.Last().acceptLanguage;
}

TEST_F(BrowserPreferencesTest, LanguageReachesNewWindowsAndAnEmptyOneGivesTheDesktops) {
  Open("/echo");
  const std::string desktop = site_.Last().acceptLanguage;
  Prompt(kCommandBrowserLanguage, kLanguageTitle, "fr-ca", InputAnswer::OkButton);

  // Ctrl+N: the new window's browser asks for the language.
  window_->OpenNewWindow();
  GtkWidget* second = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (second = OtherWindowWithView(window_->Window())); }));
  WebKitWebView* view = ViewIn(second);
  const int before = site_.Last().requests;
  webkit_web_view_load_uri(view, site_.Address("/echo").c_str());
  ASSERT_TRUE(
      RunUntil([&] { return site_.Last().requests > before && !webkit_web_view_is_loading(view); },
               kPageTimeout));
  EXPECT_EQ(site_.Last().acceptLanguage.rfind("fr-ca", 0), 0u) << site_.Last().acceptLanguage;
  gtk_window_close(GTK_WINDOW(second));
  ASSERT_TRUE(RunUntil([] { return AppWindow::LiveWindowCount() == 1; }))
      << AppWindow::LiveWindowCount();

  // An empty entry: the next browser asks for the desktop's languages again.
  Prompt(kCommandBrowserLanguage, kLanguageTitle, "", InputAnswer::OkButton);
  EXPECT_EQ(window_->PreferredLanguage(), "");
  ASSERT_TRUE(Recreate());
  // The engine's own answer for the C locale is "C", which it cannot be given back: it reads
  // a "C" it is given as "en-US".
  EXPECT_EQ(site_.Last().acceptLanguage, desktop == "C" ? "en-US" : desktop);
}

TEST_F(BrowserPreferencesTest, AlwaysOnTopTogglesWithoutCheckMark) {
  Open("/echo");
  window_->DispatchCommand(kCommandToggleTopmost);
  EXPECT_TRUE(window_->IsAlwaysOnTop());
  window_->DispatchCommand(kCommandToggleTopmost);
  EXPECT_FALSE(window_->IsAlwaysOnTop());
}

// The kinds of data the engine holds for the site, from the window's data manager.
unsigned SiteDataKinds(WebKitWebView* view) {
  struct Fetch {
    bool done = false;
    unsigned kinds = 0;
  } fetch;
  webkit_website_data_manager_fetch(
      webkit_web_view_get_website_data_manager(view),
      static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_COOKIES |
                                          WEBKIT_WEBSITE_DATA_LOCAL_STORAGE),
      nullptr,
      [](GObject* manager, GAsyncResult* result, gpointer data) {
        auto* fetch = static_cast<Fetch*>(data);
        GList* records = webkit_website_data_manager_fetch_finish(
            WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
        for (GList* item = records; item; item = item->next) {
          auto* record = static_cast<WebKitWebsiteData*>(item->data);
          if (std::string(webkit_website_data_get_name(record)) == "127.0.0.1") {
            fetch->kinds |= webkit_website_data_get_types(record);
          }
        }
        g_list_free_full(records, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
        fetch->done = true;
      },
      &fetch);
  RunUntil([&] { return fetch.done; });
  return fetch.kinds;
}

struct ClearCase {
  const char* name;
  int command;
  unsigned gone;  // of cookies and local storage, what the command removes
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

class BrowserPreferencesClear : public BrowserPreferencesTest,
                                public ::testing::WithParamInterface<ClearCase> {};

TEST_P(BrowserPreferencesClear, RemovesFreshDataOfItsKindsThenSaysSo) {
  const ClearCase& c = GetParam();
  constexpr unsigned kBoth = WEBKIT_WEBSITE_DATA_COOKIES | WEBKIT_WEBSITE_DATA_LOCAL_STORAGE;
  Open("/cookie");
  ASSERT_TRUE(
      RunUntil([&] { return SiteDataKinds(window_->BrowserView()) == kBoth; }, kPageTimeout));

  std::vector<std::string> seen;
  DialogAnswerer answerer([&](GtkWidget* dialog) {
    if (!GTK_IS_MESSAGE_DIALOG(dialog)) return 0;
    seen.push_back(std::string(gtk_window_get_title(GTK_WINDOW(dialog)) ?: "") + " | " +
                   MessageDialogText(dialog));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), window_->Window());
    return static_cast<int>(GTK_RESPONSE_OK);
  });
  window_->DispatchCommand(c.command);
  ASSERT_TRUE(RunUntil([&] { return !seen.empty(); }, kPageTimeout));
  EXPECT_EQ(seen.front(), "清除浏览器数据 | 已成功处理");
  EXPECT_EQ(SiteDataKinds(window_->BrowserView()), kBoth & ~c.gone);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserPreferencesClear,
    ::testing::Values(ClearCase{"Cookies", kCommandClearCookies, WEBKIT_WEBSITE_DATA_COOKIES},
                      ClearCase{"Cache", kCommandClearCache, WEBKIT_WEBSITE_DATA_LOCAL_STORAGE},
                      ClearCase{"CacheAndCookies", kCommandClearCacheAndCookies,
                                WEBKIT_WEBSITE_DATA_COOKIES | WEBKIT_WEBSITE_DATA_LOCAL_STORAGE},
                      ClearCase{"AllData", kCommandClearAll,
                                WEBKIT_WEBSITE_DATA_COOKIES | WEBKIT_WEBSITE_DATA_LOCAL_STORAGE},
                      ClearCase{"HistoryKeepsSiteData", kCommandClearHistory, 0}),
    [](const ::testing::TestParamInfo<ClearCase>& info) { return std::string(info.param.name); });

TEST(BrowserPreferencesWithoutView, ClearCommandsDoNothing) {
  TempFolder folder;
  AppWindowOptions options;
  options.settingsStore = IniStore(folder.Path() + "/config.ini", true);
  options.startBrowser = false;
  AppWindow* window = OpenHeldWindow(std::move(options));
  EXPECT_FALSE(BrowsingDataClearer::Start(*window, kCommandClearAll));
  CloseHeldWindow(window);
}

}  // namespace
}  // namespace trawlbox
