#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/browser/BrowserProfile.h"
#include "app/browser/ViewContentFilter.h"
#include "app/capture/ControlComponentOptions.h"
#include "app/frame/DesktopTextScale.h"
#include "app/frame/Toolbar.h"
#include "app/gtk/DeferredCallQueue.h"
#include "app/gtk/GObjectPtr.h"
#include "app/logic/KeyCommand.h"
#include "app/logic/KeyRepeatFilter.h"
#include "app/logic/StartupOptions.h"
#include "app/settings/DownloadSetting.h"
#include "app/window/ComponentBase.h"
#include "app/window/ControlHost.h"
#include "app/window/WindowServices.h"
#include "settings/IniStore.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitDownload WebKitDownload;

namespace trawlbox {

class BrowserHost;
class DownloadWindow;
class PageDownloads;
class SettingsComponent;
class WebKitBrowserHost;

// What a new main window is made with.
struct AppWindowOptions {
  CreationMode creationMode = CreationMode::Windowed;
  std::string initialUri;      // first address of the first view ("" start page, "none")
  std::string userDataFolder;  // browser data folder; empty for the default profile
  // The profile of windows without a user data folder (windows opened from this one too).
  ProfileFolders defaultProfile = DefaultProfileFolders();
  // The language pages are asked for (see SetPreferredLanguage); windows opened from this
  // one start with its language.
  std::string preferredLanguage;
  bool isMainWindow = false;               // the first window of the program
  std::function<void()> onFirstViewReady;  // run once when the first view is ready
  bool customRect = false;  // place the window at `rect` instead of letting the desktop
  Rect rect;
  bool withToolbar = true;
  // Where the settings panel loads its settings from: the program's "config.ini".
  IniStore settingsStore = ConfigStore();
  // Whether the window creates its browser view once it is shown (windows that test the
  // frame alone go without).
  bool startBrowser = true;
  // How the capture engine's component of each view is made (messages, capture start).
  ControlComponentOptions control;
  // Set: downloads a page starts are refused (cancelled) and their addresses handed here,
  // instead of a save dialog being opened for them.
  std::function<void(const std::string& address)> onPageDownloadRefused;
  // Set: the window's views are an unattended run's: they load what this filter lets through
  // and draw for captures only (DrawForCapturesOnly); windows opened from this one are as
  // always.
  std::shared_ptr<const ViewContentFilter> viewFilter;

  // The browser profile the window's views use: a named user data folder holds the profile's
  // data and cache folders; without one, the default profile.
  ProfileFolders Profile() const {
    return userDataFolder.empty() ? defaultProfile : ProfileFoldersIn(userDataFolder);
  }
};

// The program's top-level window: menu bar, toolbar with the address edit along the top, the
// download settings panel at the right and the view area in the rest (showing the splash
// picture while there is no browser view).
//
// Components see the window only as WindowServices; the window builds the browser seam
// (WebKitBrowserHost) over each view and hands it to the capture component.
//
// Messages: widget signals (menu items, buttons, keys, size changes, the close box) become
// WindowMessages, offered to the components in order (OnWindowMessage) and handled by the
// window itself only when none took them.
//
// Lifetime: the object is created on the heap with Open and counts references; the native
// window holds the first one and drops it when it is destroyed. Whoever needs the object
// beyond that holds a reference (AddRef/Release); the last Release deletes it, on that
// thread. After the native window is gone IsClosed() is true and the widgets must not be
// used.
//
// Threads: everything runs on the UI thread, except PostDeferredCall, ShowMessageLater,
// DeferredCalls, AddRef, Release and IsClosed, which any thread may use.
class AppWindow : public ControlHost, public WindowServices {
 public:
  static constexpr const char* kApplicationTitle = "Trawlbox";
  static constexpr int kMinimumWidth = 800;
  static constexpr int kMinimumHeight = 600;

  // Creates and shows a main window. The returned object belongs to its native window.
  static AppWindow* Open(AppWindowOptions options);
  // Main windows whose native window still exists (the program ends when it reaches 0).
  static int LiveWindowCount();

  void AddRef() override;
  void Release() override;

  GtkWindow* Window() const override { return window_; }
  GtkWidget* MenuBar() const { return menuBar_; }
  Toolbar& GetToolbar() { return toolbar_; }
  DownloadSetting& GetDownloadSetting() { return panel_; }
  ToolbarControls& GetToolbarControls() override { return toolbar_; }
  PanelControls& GetPanelControls() override { return panel_; }
  // The container the controls and the browser view are placed on (a GtkLayout filling the
  // client area below the menu bar).
  GtkWidget* ClientArea() const { return clientArea_; }
  // The area left for the browser view by the last layout; the splash picture is drawn here.
  Rect ViewArea() const { return viewArea_; }

  // Components, offered every message in the order they were added.
  void AddComponent(std::unique_ptr<ComponentBase> component);
  template <class T>
  T* FindComponent() const {
    for (const auto& component : components_) {
      if (auto* found = dynamic_cast<T*>(component.get())) return found;
    }
    return nullptr;
  }
  template <class T>
  std::unique_ptr<T> TakeComponent() {
    for (auto it = components_.begin(); it != components_.end(); ++it) {
      if (auto* found = dynamic_cast<T*>(it->get())) {
        it->release();
        components_.erase(it);
        return std::unique_ptr<T>(found);
      }
    }
    return nullptr;
  }
  // Deletes every component, last first.
  void DeleteComponents();
  size_t ComponentCount() const { return components_.size(); }

  // Offers the message to the components, then handles it; returns whether anyone did.
  bool DispatchMessage(const WindowMessage& message);
  // A command (menu item, button) through DispatchMessage.
  void DispatchCommand(int commandId) override;

  // Queue work for the UI thread (see DeferredCallQueue); never runs once the window is gone.
  void PostDeferredCall(std::function<void()> call) override;
  // The queue itself, for workers that may outlive the window.
  std::shared_ptr<DeferredCallQueue> DeferredCalls() const override { return deferred_; }
  // Through the deferred-call queue: a message box owned by the window, with OK.
  void ShowMessageLater(std::string text, std::string caption) override;
  // The message host the window was made with (options().control.messages), or null.
  MessageBoxHost* UnattendedMessages() const override { return options_.control.messages; }

  // The action of a key pressed with the given modifiers (Ctrl+N, Q, S, T, W), or an empty
  // function when the key has none.
  std::function<void()> KeyAction(unsigned keyval, unsigned modifiers);

  float DpiScale() const override { return 1.0f; }
  double TextScale() const override;
  GtkWidget* ControlParent() override { return clientArea_; }

  // Title: "Trawlbox", then " - " and the profile name if any, then " - " and the document
  // title if any.
  void SetDocumentTitle(std::string title) override;
  const std::string& DocumentTitle() const override { return documentTitle_; }
  void SetProfileName(std::string name);
  const std::string& ProfileName() const { return profileName_; }
  std::string Title() const;

  // Lays out toolbar (unless in fullscreen), panel and view area in the client area.
  void LayoutChildren();
  // Fullscreen of a page element: hides menu bar and toolbar and fills the screen; leaving
  // puts them back and restores the earlier window size.
  void SetFullscreen(bool fullscreen);
  bool IsFullscreen() const { return fullscreen_; }

  // A new main window with this window's creation mode and view options, the start page, the
  // default profile, and the toolbar.
  void OpenNewWindow();
  // GTK allows windows on the UI thread only: the same as OpenNewWindow.
  void OpenWindowOnNewThread();
  // Closes the view (if the user agrees) and destroys the window.
  void CloseMainWindow();
  // Closes the browser view: deletes the components last first and forgets the profile name
  // and document title. Returns false when the user chose to keep the view.
  bool CloseBrowser(bool cleanUp);
  // Creates the browser view in the view area with its components, then opens the first
  // page: nothing for the initial address "none", that address when given, otherwise the
  // start page. Always run from the deferred-call queue, never inside a browser signal.
  // A browser that cannot be created leaves the window with its splash picture.
  void CreateBrowser();
  // Keeps the settings component of the current view for the next one, then CreateBrowser.
  void RecreateBrowser();
  // The address of the start page "AppStartPage.html" of the assets folder.
  static std::string StartPageAddress();
  // The current view, or null while there is none.
  WebKitWebView* BrowserView() const override { return view_; }
  // The browser seam over the current view, or null while there is none.
  BrowserHost* Browser() const;
  // The browser context of the window's profile (shared by the windows of its user data
  // folder, BrowserProfile), taken with its first view, or null.
  WebKitWebContext* WebContext() const { return webContext_.get(); }
  // The language pages are asked for; empty for the desktop's. Applies from the next view on,
  // in this window and in the windows it opens (ApplyBrowserLanguage tells what the engine
  // allows).
  void SetPreferredLanguage(std::string language) { preferredLanguage_ = std::move(language); }
  const std::string& PreferredLanguage() const { return preferredLanguage_; }
  // Asks for the preferred language ("设置浏览器语言"); a confirmed entry, as typed, replaces
  // it (an empty one clears it). Nothing changes for the current view.
  void PromptPreferredLanguage();
  // Shows a page's download, its destination chosen, in the window's download window, placed
  // 50 pixels right of and 130 pixels below the view's top-left corner.
  void ShowDownload(WebKitDownload* download) override;
  // The download window, or null before the first download.
  DownloadWindow* Downloads() const { return downloads_.get(); }
  // "切换置顶": keeps the window above other windows, or back in the normal band. Not stored.
  void ToggleAlwaysOnTop();
  bool IsAlwaysOnTop() const { return alwaysOnTop_; }

  bool IsClosed() const override { return closed_.load(); }

  // What the window was made with.
  const AppWindowOptions& Options() const { return options_; }
  const IniStore& SettingsStore() const override { return options_.settingsStore; }

 private:
  explicit AppWindow(AppWindowOptions options);
  ~AppWindow() override;

  bool HandleMessage(const WindowMessage& message);
  bool HandleCommand(int commandId);
  void RefreshTitle();
  void OnScaleChanged();
  void OnDestroyed();
  bool EnsureWebContext();
  // A link a person clicked that the view leaves to the desktop: opened there (or a box
  // saying why not), through the deferred-call queue.
  void OpenLinkOnDesktop(const std::string& uri);
  void ReleaseView();

  static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean OnKeyRelease(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
  static void OnDestroy(GtkWidget*, gpointer self);
  void OnClientAllocate(int width, int height);
  static gboolean OnClientDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self);

  AppWindowOptions options_;
  std::atomic<int> refCount_{1};
  std::atomic<bool> closed_{false};
  GtkWindow* window_ = nullptr;
  GtkWidget* menuBar_ = nullptr;
  GtkWidget* clientArea_ = nullptr;
  Toolbar toolbar_;
  DownloadSetting panel_;
  std::vector<std::unique_ptr<ComponentBase>> components_;
  std::shared_ptr<DeferredCallQueue> deferred_;
  std::unique_ptr<DesktopTextScale> textScaleWatch_;
  std::string profileName_;
  std::string documentTitle_;
  Rect viewArea_;
  int clientWidth_ = -1;
  int clientHeight_ = -1;
  int windowX_ = 0;
  int windowY_ = 0;
  bool minimized_ = false;
  bool fullscreen_ = false;
  GObjectPtr<WebKitWebContext> webContext_;
  WebKitWebView* view_ = nullptr;
  // The browser seam over view_: made with the view, gone with it, after the components.
  std::unique_ptr<WebKitBrowserHost> browserHost_;
  std::unique_ptr<PageDownloads> pageDownloads_;
  std::unique_ptr<DownloadWindow> downloads_;
  std::unique_ptr<SettingsComponent> retainedSettings_;
  std::string preferredLanguage_;
  bool alwaysOnTop_ = false;
};

}  // namespace trawlbox
