#pragma once

#include <string>

#include "app/gtk/GObjectPtr.h"
#include "app/window/ComponentBase.h"

typedef struct _WebKitWebView WebKitWebView;

namespace trawlbox {

// Why the view's web process ended, as WebKitGTK reports it.
enum class WebProcessEnd { Crashed, ExceededMemoryLimit, TerminatedByProgram };

// "crashed", "exceeded memory limit", "terminated by the program".
std::string WebProcessEndName(WebProcessEnd end);
// The text of the "Child process failed" box: "Kind: web process\nReason: <name>\n".
std::string ProcessFailureDetails(WebProcessEnd end);

inline constexpr const char* kRenderProcessExitedText =
    "Browser render process exited unexpectedly. Reload page?";
inline constexpr const char* kRenderProcessExitedCaption = "Web page unresponsive";
inline constexpr const char* kProcessDetailsCaption = "Child process failed";

// Answers the end of the view's web process (WebKitGTK runs a page in one web process; it
// tells neither an exit code nor more about the process than why it ended). When the web
// process ends (crash, memory limit, or terminated), it posts to the window's deferred-call queue
// the question whether to reload the page (Yes reloads) and, once it is answered, the details box;
// neither is ever opened inside the browser's signal. Takes no window message.
class ProcessComponent : public ComponentBase {
 public:
  ProcessComponent(WindowServices& window, WebKitWebView* view);
  ~ProcessComponent() override;
  ProcessComponent(const ProcessComponent&) = delete;
  ProcessComponent& operator=(const ProcessComponent&) = delete;

 private:
  void OnWebProcessEnded(WebProcessEnd end);

  WindowServices& window_;
  GObjectPtr<WebKitWebView> view_;
  unsigned long terminatedHandler_ = 0;
};

}  // namespace trawlbox
