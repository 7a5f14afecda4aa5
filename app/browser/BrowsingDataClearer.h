#pragma once

#include <glib.h>

namespace trawlbox {

class WindowServices;

// The clear commands of the "清除浏览数据" menu: removes the command's kinds of website data
// (BrowsingDataKinds) that changed within the last hour from the data of the window's view,
// and, once the engine reports the end, whatever its result, shows "已成功处理" titled
// "清除浏览器数据" through the window's deferred-call queue. Older data stays, except cookies:
// the engine cannot tell their age, so a command that clears cookies removes all of them.
// UI thread only; the engine's completion arrives on the UI thread too.
class BrowsingDataClearer {
 public:
  static constexpr GTimeSpan kRecentSpan = G_TIME_SPAN_HOUR;
  static constexpr const char* kDoneText = "已成功处理";
  static constexpr const char* kDoneCaption = "清除浏览器数据";

  // Whether the id is one of the clear commands.
  static bool IsClearCommand(int commandId);
  // Starts the clearing of a clear command. Returns false and does nothing when the id is not
  // a clear command or the window has no view.
  static bool Start(WindowServices& window, int commandId);
};

}  // namespace trawlbox
