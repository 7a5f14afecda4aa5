#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/gtk/DeferredCallQueue.h"
#include "base/MessageBox.h"
#include "settings/IniStore.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitDownload WebKitDownload;

namespace trawlbox {

class PanelControls;
class ToolbarControls;

// What the window's components (and the browser helpers beside them) may ask of the main
// window. The main window implements it; components receive it, never the window itself.
//
// Threads: every call is for the UI thread, except those marked "any thread".
class WindowServices {
 public:
  // Lifetime: the window counts references (any thread). Code that may outlive a modal loop
  // or an engine callback holds one (WindowRef) so that the object stays, even when the
  // native window is gone by then; the last Release deletes it.
  virtual void AddRef() = 0;
  virtual void Release() = 0;
  // Any thread. True once the native window is gone: its widgets must not be used any more.
  virtual bool IsClosed() const = 0;

  // Any thread. Queues work for the UI thread; it never runs once the window is gone.
  virtual void PostDeferredCall(std::function<void()> call) = 0;
  // Any thread. The queue itself, for workers that may outlive the window.
  virtual std::shared_ptr<DeferredCallQueue> DeferredCalls() const = 0;

  // Any thread. Through the deferred-call queue: an OK box owned by the window (dropped when
  // the window is gone by then).
  virtual void ShowMessageLater(std::string text, std::string caption) = 0;
  // Where the window's questions go when nobody sits at it (an unattended run): they must not
  // wait for a person. Null in the interactive program, where boxes are owned by Window().
  virtual MessageBoxHost* UnattendedMessages() const = 0;

  // The native window: owner of dialogs and message boxes, keyboard focus.
  virtual GtkWindow* Window() const = 0;
  // The document title, shown after the program's name (and profile) in the title bar.
  virtual void SetDocumentTitle(std::string title) = 0;
  virtual const std::string& DocumentTitle() const = 0;

  // The current browser view, or null while there is none.
  virtual WebKitWebView* BrowserView() const = 0;
  // Shows a page's download, its destination chosen, in the window's download window.
  virtual void ShowDownload(WebKitDownload* download) = 0;

  // The toolbar and the download settings panel the capture component drives.
  virtual ToolbarControls& GetToolbarControls() = 0;
  virtual PanelControls& GetPanelControls() = 0;
  // The settings file the window was made with (the program's "config.ini").
  virtual const IniStore& SettingsStore() const = 0;

 protected:
  ~WindowServices() = default;
};

// Keeps a window object alive for a scope, for code that may close the window on the way.
class WindowRef {
 public:
  explicit WindowRef(WindowServices* window) : window_(window) { window_->AddRef(); }
  ~WindowRef() { window_->Release(); }
  WindowRef(const WindowRef&) = delete;
  WindowRef& operator=(const WindowRef&) = delete;

 private:
  WindowServices* window_;
};

}  // namespace trawlbox
