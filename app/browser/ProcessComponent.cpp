#include "app/browser/ProcessComponent.h"

#include <webkit2/webkit2.h>

#include <array>

#include "app/AppWindow.h"
#include "app/GtkMessageBox.h"

namespace trawlbox {

std::string ProcessFailedKindName(int kind) {
  static constexpr std::array<const char*, 10> kNames = {
      "COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED",
      "COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED",
      "COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE",
      "COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED",
      "COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED",
      "COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED",
      "COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED",
      "COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED",
      "COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED",
      "COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED",
  };
  if (kind >= 0 && kind < static_cast<int>(kNames.size())) return kNames[kind];
  return "PROCESS FAILED: " + std::to_string(kind);
}

std::string ProcessFailedReasonName(int reason) {
  static constexpr std::array<const char*, 6> kNames = {
      "COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED",
      "COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE",
      "COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED",
      "COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED",
      "COREWEBVIEW2_PROCESS_FAILED_REASON_LAUNCH_FAILED",
      "COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY",
  };
  if (reason >= 0 && reason < static_cast<int>(kNames.size())) return kNames[reason];
  return "REASON: " + std::to_string(reason);
}

std::string ProcessFailureDetails(int kind, int reason, int exitCode,
                                  const std::string& description) {
  return "Kind: " + ProcessFailedKindName(kind) + "\n" +
         "Reason: " + ProcessFailedReasonName(reason) + "\n" +
         "Exit code: " + std::to_string(exitCode) + "\n" + "Process description: " + description +
         "\n";
}

ProcessComponent::ProcessComponent(AppWindow& window, WebKitWebView* view)
    : window_(window), view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {
  terminatedHandler_ = g_signal_connect(
      view_.get(), "web-process-terminated",
      G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
        static_cast<ProcessComponent*>(self)->OnWebProcessTerminated(static_cast<int>(reason));
      }),
      this);
}

ProcessComponent::~ProcessComponent() {
  if (g_signal_handler_is_connected(view_.get(), terminatedHandler_)) {
    g_signal_handler_disconnect(view_.get(), terminatedHandler_);
  }
}

void ProcessComponent::OnWebProcessTerminated(int terminationReason) {
  // WebKitGTK runs a page in one web process: its end is the render process case.
  ProcessFailedReason reason = ProcessFailedReason::Unexpected;
  switch (terminationReason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      reason = ProcessFailedReason::Crashed;
      break;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      reason = ProcessFailedReason::OutOfMemory;
      break;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      reason = ProcessFailedReason::Terminated;
      break;
    default:
      break;
  }
  // The question first; the details box follows once it is answered. Both are opened from
  // the deferred-call queue, never inside the browser's signal.
  AppWindow* window = &window_;
  // WebKit tells neither an exit code nor more about the process than the reason.
  std::string details =
      ProcessFailureDetails(static_cast<int>(ProcessFailedKind::RenderProcessExited),
                            static_cast<int>(reason), 0, "web process");
  window_.PostDeferredCall([window, details = std::move(details)] {
    WindowRef keep(window);  // the user may close the window while the question is open
    // A window whose capture messages go elsewhere (an unattended run) asks there too: no
    // box may wait for a person who is not there.
    MessageBoxHost* own = window->Options().control.messages;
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
