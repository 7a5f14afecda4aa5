#pragma once

#include <string>

#include "app/ComponentBase.h"
#include "app/GObjectPtr.h"

typedef struct _WebKitWebView WebKitWebView;

namespace trawlbox {

// Kinds and reasons of a failed browser process, with the names the details box shows.
enum class ProcessFailedKind : int {
  BrowserProcessExited = 0,
  RenderProcessExited = 1,
  RenderProcessUnresponsive = 2,
  FrameRenderProcessExited = 3,
};
enum class ProcessFailedReason : int {
  Unexpected = 0,
  Unresponsive = 1,
  Terminated = 2,
  Crashed = 3,
  LaunchFailed = 4,
  OutOfMemory = 5,
};

// "COREWEBVIEW2_PROCESS_FAILED_KIND_..." for 0 to 9, else "PROCESS FAILED: <n>".
std::string ProcessFailedKindName(int kind);
// "COREWEBVIEW2_PROCESS_FAILED_REASON_..." for 0 to 5, else "REASON: <n>".
std::string ProcessFailedReasonName(int reason);
// The text of the "Child process failed" box.
std::string ProcessFailureDetails(int kind, int reason, int exitCode,
                                  const std::string& description);

inline constexpr const char* kRenderProcessExitedText =
    "Browser render process exited unexpectedly. Reload page?";
inline constexpr const char* kRenderProcessExitedCaption = "Web page unresponsive";
inline constexpr const char* kProcessDetailsCaption = "Child process failed";

// Answers the failures of the view's processes. When the web process ends (crash, memory
// limit, or terminated), it posts to the window's deferred-call queue the question whether to
// reload the page (Yes reloads) and, once it is answered, the details box; neither is ever opened
// inside the browser's signal. Takes no window message.
class ProcessComponent : public ComponentBase {
 public:
  ProcessComponent(AppWindow& window, WebKitWebView* view);
  ~ProcessComponent() override;
  ProcessComponent(const ProcessComponent&) = delete;
  ProcessComponent& operator=(const ProcessComponent&) = delete;

 private:
  void OnWebProcessTerminated(int reason);

  AppWindow& window_;
  GObjectPtr<WebKitWebView> view_;
  unsigned long terminatedHandler_ = 0;
};

}  // namespace trawlbox
