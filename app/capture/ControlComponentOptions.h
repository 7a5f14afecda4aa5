#pragma once

#include <functional>
#include <memory>

#include "base/MessageBox.h"
#include "capture/CaptureJob.h"
#include "capture/DownloadWorker.h"

namespace trawlbox {

// What a caller may change in the capture engine's window component. Left empty, the
// component works as in the interactive program: message boxes without owner window, and a
// product capture started with the progress dialog and a worker thread.
struct ControlComponentOptions {
  // Where the capture commands' messages go; must outlive the component. Null: a GTK message
  // box without owner.
  MessageBoxHost* messages = nullptr;
  // Starts a product capture's download, `ended` called from the worker's thread when it has
  // returned; empty: the progress dialog and the worker thread.
  std::function<bool(CaptureJob job, std::function<void(WorkerEnd)> ended)> startWorker;
  // Makes the QR script runner a capture job carries; empty: one over the component's view.
  std::function<std::shared_ptr<QrScriptRunner>(const std::string& pageAddress)> qrRunner;
  // False when the run's settings are not the user's saved choices: the product command then
  // leaves config.ini alone.
  bool storeSettings = true;
  // Runs when the component is being destroyed (its view closes: Ctrl+W, the window's end, a
  // new view), before its browser host and response observer are freed.
  std::function<void()> onClosing;
};

}  // namespace trawlbox
