#include "app/browser/ProcessComponent.h"

#include <webkit2/webkit2.h>

#include "app/dialogs/GtkMessageBox.h"
#include "app/window/WindowServices.h"

namespace trawlbox {

std::string WebProcessEndName(WebProcessEnd end) {
  switch (end) {
    case WebProcessEnd::Crashed:
      return "crashed";
    case WebProcessEnd::ExceededMemoryLimit:
      return "exceeded memory limit";
    case WebProcessEnd::TerminatedByProgram:
      return "terminated by the program";
  }
  return "crashed";
}

std::string ProcessFailureDetails(WebProcessEnd end) {
  return "Kind: web process\nReason: " + WebProcessEndName(end) + "\n";
}

ProcessComponent::ProcessComponent(WindowServices& window, WebKitWebView* view)
    : window_(window), view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {
  terminatedHandler_ = g_signal_connect(
      view_.get(), "web-process-terminated",
      G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
        WebProcessEnd end = WebProcessEnd::Crashed;
        if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) {
          end = WebProcessEnd::ExceededMemoryLimit;
        } else if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
          end = WebProcessEnd::TerminatedByProgram;
        }
        static_cast<ProcessComponent*>(self)->OnWebProcessEnded(end);
      }),
      this);
}

ProcessComponent::~ProcessComponent() {
  if (g_signal_handler_is_connected(view_.get(), terminatedHandler_)) {
    g_signal_handler_disconnect(view_.get(), terminatedHandler_);
  }
}

void ProcessComponent::OnWebProcessEnded(WebProcessEnd end) {
  // The question first; the details box follows once it is answered. Both are opened from
  // the deferred-call queue, never inside the browser's signal.
  WindowServices* window = &window_;
  std::string details = ProcessFailureDetails(end);
  window_.PostDeferredCall([window, details = std::move(details)] {
    WindowRef keep(window);  // the user may close the window while the question is open
    // A window whose capture messages go elsewhere (an unattended run) asks there too: no
    // box may wait for a person who is not there.
    MessageBoxHost* own = window->UnattendedMessages();
    GtkMessageBox box(window->Window());
    MessageBoxHost& messages = own != nullptr ? *own : box;
    const MessageAnswer answer =
        messages.Show(Message{kRenderProcessExitedText, kRenderProcessExitedCaption,
                              MessageIcon::None, MessageButtons::YesNo});
    // The view may have been closed while the question was open.
    if (answer == MessageAnswer::Yes && window->BrowserView() != nullptr) {
      webkit_web_view_reload(window->BrowserView());
    }
    if (own != nullptr) {
      own->Show(Message{details, kProcessDetailsCaption, MessageIcon::None, MessageButtons::Ok});
    } else {
      window->ShowMessageLater(details, kProcessDetailsCaption);
    }
  });
}

}  // namespace trawlbox
