/*
 * Runs one main browser window. It builds the GTK window with menu bar, optional toolbar, panel
 * and a client area, then creates the WebKit view and its components. Keys and window events
 * become WindowMessages, which DispatchMessage offers to each component in order and, when none
 * claims one, to HandleMessage. Callers hold a WindowRef across calls that may close the window.
 * OnDestroyed, reached from the GTK destroy signal, tears down the view, components and downloads
 * and drops the window's own reference. A counter of live windows quits the GTK main loop when the
 * last one goes.
 */
#include "app/frame/AppWindow.h"

#include <errno.h>

#include <algorithm>
#include <utility>

#include "app/browser/AssetScheme.h"
#include "app/browser/BrowserProfile.h"
#include "app/browser/BrowserView.h"
#include "app/browser/BrowsingDataClearer.h"
#include "app/browser/DownloadWindow.h"
#include "app/browser/PageDownloads.h"
#include "app/browser/PageTitleComponent.h"
#include "app/browser/ProcessComponent.h"
#include "app/browser/SettingsComponent.h"
#include "app/browser/ViewComponent.h"
#include "app/browser/WebKitBrowserHost.h"
#include "app/capture/ControlComponent.h"
#include "app/dialogs/CheckFailure.h"
#include "app/dialogs/GtkMessageBox.h"
#include "app/dialogs/InputDialog.h"
#include "app/frame/AboutBox.h"
#include "app/frame/AppIcon.h"
#include "app/frame/ClientArea.h"
#include "app/frame/MainMenu.h"
#include "app/frame/SplashPicture.h"
#include "app/gtk/DesktopLauncher.h"

namespace trawlbox {

namespace {

// Main windows whose native window exists; UI thread only. The loop ends at 0.
int gLiveWindows = 0;

// Falls back to 1280×800 without display or monitor. Otherwise it takes four fifths of the work
// area of the primary monitor, or else the first one, but not less than the minimum: a 1920×1040
// work area gives 1536×832.
void DefaultSize(int& width, int& height) {
  width = 1280;
  height = 800;
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle work;
  gdk_monitor_get_workarea(monitor, &work);
  width = std::max(AppWindow::kMinimumWidth, work.width * 4 / 5);
  height = std::max(AppWindow::kMinimumHeight, work.height * 4 / 5);
}

// The boxes of the view creation modes that host the view as a composition visual, which
// this platform does not have.
constexpr const char* kDCompText =
    "Attempting to create WebView using DComp Visual is not supported.\r\n"
    "DComp device creation failed.\r\n"
    "Current OS may not support DComp.";
constexpr const char* kDCompCaption = "Create with Windowless DComp Visual Failed";
constexpr const char* kWinCompText =
    "Attempting to create WebView using WinComp Visual is not supported.\r\n"
    "WinComp compositor creation failed.\r\n"
    "Current OS may not support WinComp.";
constexpr const char* kWinCompCaption = "Create with Windowless WinComp Visual Failed";

constexpr const char* kAccessDeniedText = "Unable to create user data folder, Access Denied.";
constexpr const char* kFileExistsText =
    "User data folder cannot be created because a file with the same name already exists.";
constexpr const char* kEnvironmentFailedText = "Failed to create the browser environment";

}  // namespace

// The caller does not own the result; the object releases its own reference in OnDestroyed and is
// deleted when the count reaches zero.
AppWindow* AppWindow::Open(AppWindowOptions options) { return new AppWindow(std::move(options)); }

int AppWindow::LiveWindowCount() { return gLiveWindows; }

AppWindow::AppWindow(AppWindowOptions options)
    : options_(std::move(options)),
      deferred_(DeferredCallQueue::Create()),
      preferredLanguage_(options_.preferredLanguage) {
  // Counted before any GTK call, so the decrement in OnDestroyed always has a matching increment.
  ++gLiveWindows;

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, kApplicationTitle);
  const GObjectPtr<GdkPixbuf> icon(AppIcon::Pixbuf(64));
  gtk_window_set_icon(window_, icon.get());

  GdkGeometry limits{};
  limits.min_width = kMinimumWidth;
  limits.min_height = kMinimumHeight;
  // Only the minimum size is enforced; a null geometry widget applies the hints to the window
  // itself.
  gtk_window_set_geometry_hints(window_, nullptr, &limits, GDK_HINT_MIN_SIZE);
  if (options_.customRect) {
    gtk_window_move(window_, options_.rect.left, options_.rect.top);
    // A custom rectangle smaller than the minimum is widened to it; its position is used as given.
    gtk_window_set_default_size(window_, std::max(kMinimumWidth, options_.rect.Width()),
                                std::max(kMinimumHeight, options_.rect.Height()));
  } else {
    int width = 0;
    int height = 0;
    DefaultSize(width, height);
    gtk_window_set_default_size(window_, width, height);
  }

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window_), column);
  menuBar_ = BuildMainMenu([this](int id) {
    // Keeps the object alive through the command, which may close and destroy the window.
    WindowRef keep(this);
    DispatchCommand(id);
  });
  gtk_box_pack_start(GTK_BOX(column), menuBar_, FALSE, FALSE, 0);
  clientArea_ = ClientArea::Create([this](const GtkAllocation& allocation) {
    // Size changes of the client area reach the components as Size messages through
    // OnClientAllocate.
    OnClientAllocate(allocation.width, allocation.height);
  });
  gtk_widget_set_hexpand(clientArea_, TRUE);
  gtk_widget_set_vexpand(clientArea_, TRUE);
  gtk_box_pack_start(GTK_BOX(column), clientArea_, TRUE, TRUE, 0);

  g_signal_connect(window_, "key-press-event", G_CALLBACK(&AppWindow::OnKeyPress), this);
  g_signal_connect(window_, "key-release-event", G_CALLBACK(&AppWindow::OnKeyRelease), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(&AppWindow::OnDelete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&AppWindow::OnDestroy), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(&AppWindow::OnWindowState), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&AppWindow::OnConfigure), this);
  // A change of the monitor's scale factor refreshes fonts and layout.
  g_signal_connect(window_, "notify::scale-factor",
                   G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                     static_cast<AppWindow*>(self)->OnScaleChanged();
                   }),
                   this);
  // Paints the background under the view, or the splash picture.
  g_signal_connect(clientArea_, "draw", G_CALLBACK(&AppWindow::OnClientDraw), this);

  // A change of the desktop's text size rebuilds the toolbar font and tells the view, later,
  // from the deferred-call queue.
  textScaleWatch_ = std::make_unique<DesktopTextScale>([this] {
    PostDeferredCall([this] {
      if (toolbar_.IsInitialized()) toolbar_.UpdateFont();
      DispatchMessage(WindowMessage::Of(WindowMessageKind::ScaleChanged));
    });
  });

  // Only created when asked for, so every later use of the toolbar checks IsInitialized; the panel
  // always exists.
  if (options_.withToolbar) toolbar_.Initialize(*this);
  panel_.Create(*this, options_.settingsStore);

  gtk_widget_show_all(GTK_WIDGET(window_));

  // The splash picture shows until the view exists.
  if (options_.startBrowser) PostDeferredCall([this] { CreateBrowser(); });
}

// After OnDestroyed these members are already empty and each step does nothing. Components go
// before the view because they were built on it.
AppWindow::~AppWindow() {
  DeleteComponents();
  ReleaseView();
  downloads_.reset();
  retainedSettings_.reset();
  webContext_.reset();
}

void AppWindow::AddRef() { refCount_.fetch_add(1); }

// fetch_sub returns the value before the decrement, so the call that takes the count from 1 to 0
// deletes the object.
void AppWindow::Release() {
  if (refCount_.fetch_sub(1) == 1) delete this;
}

void AppWindow::AddComponent(std::unique_ptr<ComponentBase> component) {
  components_.push_back(std::move(component));
}

// Pops from the back, so components are destroyed in the reverse order of AddComponent.
void AppWindow::DeleteComponents() {
  while (!components_.empty()) components_.pop_back();
}

bool AppWindow::DispatchMessage(const WindowMessage& message) {
  // After destruction no component or handler sees messages.
  if (IsClosed()) return false;
  // Index by index: a component may add or remove components while it handles a message.
  for (size_t i = 0; i < components_.size(); ++i) {
    // The first component returning true consumes the message; HandleMessage runs only when none
    // did.
    if (components_[i]->OnWindowMessage(*this, message)) return true;
  }
  return HandleMessage(message);
}

void AppWindow::DispatchCommand(int commandId) {
  WindowRef keep(this);
  DispatchMessage(WindowMessage::Command(commandId));
}

bool AppWindow::HandleMessage(const WindowMessage& message) {
  switch (message.kind) {
    case WindowMessageKind::Command:
      return HandleCommand(message.commandId);
    // OnWindowState sends the minimise case without setting a size, so a 0 × 0 Size skips layout
    // and stays unhandled.
    case WindowMessageKind::Size:
      // Minimised (0 × 0): nothing to lay out.
      if (message.width == 0 && message.height == 0) return false;
      LayoutChildren();
      return true;
    case WindowMessageKind::KeyDown: {
      // Auto-repeated presses trigger no action, so holding a key opens at most one window.
      if (message.repeat) return false;
      const std::function<void()> action = KeyAction(message.keyval, message.modifiers);
      if (!action) return false;
      action();
      return true;
    }
    case WindowMessageKind::Close:
      CloseMainWindow();
      return true;
    case WindowMessageKind::Move:
    case WindowMessageKind::ScaleChanged:
    case WindowMessageKind::ViewBounds:
      // These kinds are for the components; the window itself does nothing with them.
      return false;
  }
  return false;
}

bool AppWindow::HandleCommand(int commandId) {
  switch (commandId) {
    case kCommandAbout:
      AboutBox::Run(window_);
      return true;
    case kCommandExit:
      CloseMainWindow();
      return true;
    case kCommandBrowserLanguage:
      PromptPreferredLanguage();
      return true;
    case kCommandToggleTopmost:
      ToggleAlwaysOnTop();
      return true;
    default:
      // The clear commands need the view; without one they do nothing.
      if (BrowsingDataClearer::IsClearCommand(commandId)) {
        BrowsingDataClearer::Start(*this, commandId);
        return true;
      }
      return false;
  }
}

void AppWindow::PromptPreferredLanguage() {
  const InputRequest answer = InputDialog::Show(
      window_, "设置浏览器首选语言", "语言:",
      "输入浏览器首选语言, 或者留空为默认。注意修改此选项可能会影响网站的显示内容。\r\n"
      "提示：中文为zh-cn，英文为en-us",
      preferredLanguage_);
  // The dialog runs a nested loop during which the window may be destroyed; the answer is then
  // dropped. A confirmed empty entry is passed on as it is.
  if (answer.confirmed && !IsClosed()) SetPreferredLanguage(answer.input);
}

void AppWindow::ToggleAlwaysOnTop() {
  alwaysOnTop_ = !alwaysOnTop_;
  // The flag and the window hint change together; the real keep-above state is never read back.
  gtk_window_set_keep_above(window_, alwaysOnTop_ ? TRUE : FALSE);
}

void AppWindow::PostDeferredCall(std::function<void()> call) { deferred_->Post(std::move(call)); }

void AppWindow::ShowMessageLater(std::string text, std::string caption) {
  // text and caption are moved into the call, so it does not depend on the caller's strings; the
  // box is shown later from the queue, not inside the caller.
  PostDeferredCall([this, text = std::move(text), caption = std::move(caption)] {
    GtkMessageBox box(window_);
    box.Show(Message{text, caption, MessageIcon::None, MessageButtons::Ok});
  });
}

std::function<void()> AppWindow::KeyAction(unsigned keyval, unsigned modifiers) {
  // Of the modifiers, only whether Control is held is passed on.
  switch (KeyCommandFor(keyval, (modifiers & GDK_CONTROL_MASK) != 0)) {
    case KeyCommand::OpenNewWindow:
      return [this] { OpenNewWindow(); };
    case KeyCommand::CloseWindow:
      return [this] { CloseMainWindow(); };
    case KeyCommand::OpenWindowOnNewThread:
      return [this] { OpenWindowOnNewThread(); };
    case KeyCommand::CloseBrowser:
      return [this] { CloseBrowser(false); };
    case KeyCommand::None:
      break;
  }
  return {};
}

double AppWindow::TextScale() const { return DesktopTextScale::Factor(); }

void AppWindow::SetDocumentTitle(std::string title) {
  documentTitle_ = std::move(title);
  RefreshTitle();
}

void AppWindow::SetProfileName(std::string name) {
  profileName_ = std::move(name);
  RefreshTitle();
}

// A profile "Work" and page "Shop" give the application title followed by " - Work - Shop"; an
// empty part is left out with its separator.
std::string AppWindow::Title() const {
  std::string title = kApplicationTitle;
  if (!profileName_.empty()) title += " - " + profileName_;
  if (!documentTitle_.empty()) title += " - " + documentTitle_;
  return title;
}

void AppWindow::RefreshTitle() {
  // Once closed, the native window is gone or going, so the title is left alone.
  if (!IsClosed()) gtk_window_set_title(window_, Title().c_str());
}

void AppWindow::LayoutChildren() {
  if (IsClosed()) return;
  // With a negative stored width the area comes from the client widget's current allocation
  // instead.
  Rect area{0, 0, clientWidth_, clientHeight_};
  if (clientWidth_ < 0) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(clientArea_, &allocation);
    area = Rect{0, 0, allocation.width, allocation.height};
  }
  // Each step takes its part and returns the rest: the toolbar (not in fullscreen), then the
  // panel. What remains is the view's area.
  if (!fullscreen_ && toolbar_.IsInitialized()) area = toolbar_.Resize(area);
  area = panel_.Layout(area);
  WindowMessage bounds = WindowMessage::Of(WindowMessageKind::ViewBounds);
  bounds.bounds = area;
  // The components receive the final rectangle before viewArea_ is stored and the area redrawn.
  DispatchMessage(bounds);
  viewArea_ = area;
  gtk_widget_queue_draw(clientArea_);
}

void AppWindow::SetFullscreen(bool fullscreen) {
  // Repeated requests for the current state do nothing, so duplicate enter or leave signals cause
  // no relayout.
  if (IsClosed() || fullscreen == fullscreen_) return;
  fullscreen_ = fullscreen;
  // With menu bar and toolbar hidden, the LayoutChildren call below gives their space to the view.
  gtk_widget_set_visible(menuBar_, !fullscreen);
  if (toolbar_.IsInitialized()) toolbar_.SetVisible(!fullscreen);
  if (fullscreen) {
    gtk_window_fullscreen(window_);
  } else {
    gtk_window_unfullscreen(window_);
  }
  LayoutChildren();
}

void AppWindow::OpenNewWindow() {
  // Only these four values are copied from this window; every other option keeps its default.
  AppWindowOptions options;
  options.creationMode = options_.creationMode;
  options.settingsStore = options_.settingsStore;
  options.defaultProfile = options_.defaultProfile;
  options.preferredLanguage = preferredLanguage_;
  Open(std::move(options));
}

void AppWindow::OpenWindowOnNewThread() { OpenNewWindow(); }

void AppWindow::CloseMainWindow() {
  if (IsClosed()) return;
  // CloseBrowser always returns true here, so the native window is always destroyed, which runs
  // OnDestroyed through the destroy signal.
  if (CloseBrowser(false)) gtk_widget_destroy(GTK_WIDGET(window_));
}

bool AppWindow::CloseBrowser(bool /*cleanUp*/) {
  // Components go before the view because they use it. The title parts that came from the page and
  // the profile are cleared with it.
  DeleteComponents();
  ReleaseView();
  profileName_.clear();
  documentTitle_.clear();
  RefreshTitle();
  return true;
}

std::string AppWindow::StartPageAddress() { return AssetAddress(kStartPageFile); }

bool AppWindow::EnsureWebContext() {
  // The context is created once per window and kept when the browser is re-created.
  if (webContext_ != nullptr) return true;
  const ProfileFolders folders = options_.Profile();
  int error = 0;
  webContext_.reset(BrowserProfile::ContextFor(folders, error));
  if (webContext_ != nullptr) return true;
  GtkMessageBox box(window_);
  // Permission errors and read-only file systems give the access-denied box, and a file in the way
  // gives the file-exists box. Any other errno goes to the generic failure box with its system
  // description.
  if (error == EACCES || error == EPERM || error == EROFS) {
    box.Show(Message{kAccessDeniedText, kDefaultCaption, MessageIcon::None, MessageButtons::Ok});
  } else if (error == EEXIST || error == ENOTDIR) {
    box.Show(Message{kFileExistsText, kDefaultCaption, MessageIcon::None, MessageButtons::Ok});
  } else {
    ReportFailure(kResultUnspecified, kEnvironmentFailedText, g_strerror(error));
  }
  return false;
}

void AppWindow::CreateBrowser() {
  if (IsClosed()) return;
  WindowRef keep(this);
  // Any previous view and its components are removed first, so calling this again replaces the
  // browser.
  CloseBrowser(false);

  // Only the windowed mode is built; the visual modes show their fixed box and leave the window
  // without view.
  if (options_.creationMode != CreationMode::Windowed) {
    const bool winComp = options_.creationMode == CreationMode::VisualWinComp;
    GtkMessageBox box(window_);
    box.Show(Message{winComp ? kWinCompText : kDCompText, winComp ? kWinCompCaption : kDCompCaption,
                     MessageIcon::None, MessageButtons::Ok});
    return;
  }
  // The error box runs a nested loop in which the window may be destroyed, hence the second check.
  if (!EnsureWebContext() || IsClosed()) return;
  ApplyBrowserLanguage(webContext_.get(), preferredLanguage_);

  view_ = CreateBrowserView(webContext_.get());
  if (options_.viewFilter) {
    options_.viewFilter->ApplyTo(view_);
    DrawForCapturesOnly(view_);
  }
  RefuseDropsFromOutside(view_);
  gtk_layout_put(GTK_LAYOUT(clientArea_), GTK_WIDGET(view_), 0, 0);
  gtk_widget_show(GTK_WIDGET(view_));

  // The host exists before ControlComponent, which is given a reference to it.
  browserHost_ = std::make_unique<WebKitBrowserHost>(view_);
  AddComponent(std::make_unique<PageTitleComponent>(*this, view_));
  AddComponent(std::make_unique<ProcessComponent>(*this, view_));
  // Hands over the settings taken by RecreateBrowser; otherwise retainedSettings_ is null.
  AddComponent(std::make_unique<SettingsComponent>(*this, view_, std::move(retainedSettings_)));
  AddComponent(std::make_unique<ViewComponent>(*this, view_));
  AddComponent(std::make_unique<ControlComponent>(*this, *browserHost_, options_.control));

  // A page's element in fullscreen: the window goes fullscreen without menu and toolbar.
  g_signal_connect(view_, "enter-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     static_cast<AppWindow*>(self)->SetFullscreen(true);
                     // FALSE lets WebKit go on with its own handling of the request.
                     return FALSE;
                   }),
                   this);
  g_signal_connect(view_, "leave-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     static_cast<AppWindow*>(self)->SetFullscreen(false);
                     return FALSE;
                   }),
                   this);
  // A page asking for a new window gets the address in this view.
  KeepNewWindowsInView(view_, this);
  // Mail, telephone and shops' app links go to the desktop's handlers.
  LeaveOtherLinksToTheDesktop(view_, [this](const std::string& uri) { OpenLinkOnDesktop(uri); });
  // Tied to this view and reset with it in ReleaseView.
  pageDownloads_ = std::make_unique<PageDownloads>(*this, view_, options_.onPageDownloadRefused);
  // A page's window.close() is ignored: the window stays.
  g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer) {}), this);

  LayoutChildren();
  if (options_.onFirstViewReady) {
    // Moved out and cleared before it runs, so the callback fires only for the first view, even if
    // it re-creates the browser.
    std::function<void()> ready = std::move(options_.onFirstViewReady);
    options_.onFirstViewReady = nullptr;
    ready();
    // The callback may have closed the window or the browser.
    if (IsClosed() || view_ == nullptr) return;
  }

  const std::string& initial = options_.initialUri;
  // "none" leaves the view without a page; an empty address loads the start page.
  if (initial == "none") return;
  const std::string address = initial.empty() ? StartPageAddress() : initial;
  if (browserHost_ != nullptr && !browserHost_->Navigate(address)) {
    // A refused navigation ends the process with the invalid-argument code, the text naming the
    // place of this check.
    CheckResult(kResultInvalidArgument);
  }
}

void AppWindow::OpenLinkOnDesktop(const std::string& uri) {
  // Not inside the browser's signal: the message box, if any, runs a modal loop.
  PostDeferredCall([this, uri] {
    GtkMessageBox box(window_);
    DesktopLauncher::OpenLink(uri, box);
  });
}

void AppWindow::RecreateBrowser() {
  // Taken out before CreateBrowser's CloseBrowser deletes the remaining components.
  retainedSettings_ = TakeComponent<SettingsComponent>();
  CreateBrowser();
}

void AppWindow::ShowDownload(WebKitDownload* download) {
  if (IsClosed()) return;
  // One download window per main window, made on the first download.
  if (!downloads_) downloads_ = std::make_unique<DownloadWindow>(window_);
  int x = 0;
  int y = 0;
  if (auto* view = FindComponent<ViewComponent>()) {
    // Placed where the view component says; without one, at the main window's position.
    view->DownloadWindowPlace(x, y);
  } else {
    gtk_window_get_position(window_, &x, &y);
  }
  downloads_->Add(download, x, y);
}

BrowserHost* AppWindow::Browser() const { return browserHost_.get(); }

void AppWindow::ReleaseView() {
  pageDownloads_.reset();
  // The components that used the seam are gone by now.
  browserHost_.reset();
  if (view_ == nullptr) return;
  // view_ becomes null before the widget is destroyed, so code run during the destruction finds no
  // view.
  const GObjectPtr<WebKitWebView> view(std::exchange(view_, nullptr));
  // Removes every handler connected with this window as data, such as the fullscreen and close
  // handlers.
  g_signal_handlers_disconnect_by_data(view.get(), this);
  gtk_widget_destroy(GTK_WIDGET(view.get()));
  if (!IsClosed()) gtk_widget_queue_draw(clientArea_);
}

void AppWindow::OnScaleChanged() {
  if (IsClosed()) return;
  if (toolbar_.IsInitialized()) toolbar_.UpdateFont();
  panel_.UpdateFont();
  DispatchMessage(WindowMessage::Of(WindowMessageKind::ScaleChanged));
  LayoutChildren();
}

void AppWindow::OnDestroyed() {
  // The flag is set and the deferred queue closed before the teardown, so the steps below run with
  // the window already marked closed.
  closed_.store(true);
  deferred_->Close();
  DeleteComponents();
  ReleaseView();
  // Downloads still running end with the window, without leaving partial files.
  if (downloads_) downloads_->CancelAll();
  downloads_.reset();
  webContext_.reset();
  textScaleWatch_.reset();
  // The main loop is quit only when the last window goes and a loop is actually running.
  if (--gLiveWindows == 0 && gtk_main_level() > 0) gtk_main_quit();
  // Drops the window's own reference; the object is deleted now unless a WindowRef further up the
  // stack still holds it.
  Release();
}

gboolean AppWindow::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* window = static_cast<AppWindow*>(self);
  WindowRef keep(window);
  // Called for every press so the shared filter can tell repeats from first presses; OnKeyRelease
  // clears the key again.
  const bool repeat = KeyRepeatFilter::Shared().Press(event->hardware_keycode, event->time);
  // The accelerators come first, as the message loop's accelerator table does.
  if (IsAboutAccelerator(event->keyval, (event->state & GDK_MOD1_MASK) != 0)) {
    window->DispatchCommand(kCommandAbout);
    return TRUE;
  }
  WindowMessage message = WindowMessage::Of(WindowMessageKind::KeyDown);
  message.keyval = event->keyval;
  message.modifiers = event->state;
  message.repeat = repeat;
  // A key that no component or action claims returns unhandled, so GTK passes it on to the focused
  // widget.
  return window->DispatchMessage(message);
}

gboolean AppWindow::OnKeyRelease(GtkWidget*, GdkEventKey* event, gpointer /*self*/) {
  KeyRepeatFilter::Shared().Release(event->hardware_keycode);
  return FALSE;
}

gboolean AppWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<AppWindow*>(self);
  WindowRef keep(window);
  // Close goes to the components first; one that claims it keeps the window open.
  window->DispatchMessage(WindowMessage::Of(WindowMessageKind::Close));
  return TRUE;  // the window destroys itself when it closes
}

void AppWindow::OnDestroy(GtkWidget*, gpointer self) {
  static_cast<AppWindow*>(self)->OnDestroyed();
}

void AppWindow::OnClientAllocate(int width, int height) {
  // Allocations while minimised are ignored, so the stored size stays that of the restored window.
  if (IsClosed() || minimized_) return;
  // A repeated allocation with the same size sends no message.
  if (width == clientWidth_ && height == clientHeight_) return;
  clientWidth_ = width;
  clientHeight_ = height;
  WindowMessage message = WindowMessage::Of(WindowMessageKind::Size);
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_));
  // The size kind follows the native window's maximised state at the time of the allocation.
  const bool maximized = native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_MAXIMIZED);
  message.sizeKind = maximized ? SizeKind::Maximized : SizeKind::Restored;
  message.width = width;
  message.height = height;
  DispatchMessage(message);
}

gboolean AppWindow::OnClientDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
  auto* window = static_cast<AppWindow*>(self);
  // Drawn under the children. The splash picture shows while there is no view; once the view
  // exists it covers the area, but a view that has not loaded anything (no first address)
  // draws nothing, so the area is painted as an empty page.
  if (gtk_cairo_should_draw_window(cr, gtk_layout_get_bin_window(GTK_LAYOUT(widget)))) {
    if (window->view_ == nullptr) {
      SplashPicture::Draw(cr, window->viewArea_);
    } else {
      const Rect& area = window->viewArea_;
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_rectangle(cr, area.left, area.top, area.Width(), area.Height());
      cairo_fill(cr);
    }
  }
  return FALSE;
}

gboolean AppWindow::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* window = static_cast<AppWindow*>(self);
  // Only changes of the minimised state matter here; maximising alone reaches the components
  // through the next allocation.
  if (!(event->changed_mask & GDK_WINDOW_STATE_ICONIFIED)) return FALSE;
  WindowRef keep(window);
  WindowMessage message = WindowMessage::Of(WindowMessageKind::Size);
  if (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) {
    window->minimized_ = true;
    message.sizeKind = SizeKind::Minimized;
  } else {
    window->minimized_ = false;
    message.sizeKind = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) ? SizeKind::Maximized
                                                                              : SizeKind::Restored;
    // On restore the message carries the last stored client size, so HandleMessage lays out again.
    message.width = window->clientWidth_;
    message.height = window->clientHeight_;
  }
  window->DispatchMessage(message);
  return FALSE;
}

gboolean AppWindow::OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* window = static_cast<AppWindow*>(self);
  // Only a change of position sends Move; a resize in place does not.
  if (event->x != window->windowX_ || event->y != window->windowY_) {
    window->windowX_ = event->x;
    window->windowY_ = event->y;
    window->DispatchMessage(WindowMessage::Of(WindowMessageKind::Move));
  }
  return FALSE;
}

}  // namespace trawlbox
