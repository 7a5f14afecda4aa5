#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <memory>

#include "capture/CaptureJob.h"
#include "capture/DownloadWorker.h"
#include "capture/pagedata/BrowserHost.h"

namespace trawlbox {

class DeferredCallQueue;

// The interactive side of a product capture: the progress dialog over the main window and
// the download worker on a thread of its own, with real downloads, GTK message boxes and the
// Tmall QR script run in the window's browser view.
// UI thread only. The worker it starts may outlive this object and the window: it holds
// shared copies of everything it touches, and once the view is gone its QR request goes
// nowhere.
class InteractiveCapture {
 public:
  InteractiveCapture(GtkWindow* owner, std::shared_ptr<DeferredCallQueue> deferred,
                     BrowserHost& browser);
  ~InteractiveCapture();
  InteractiveCapture(const InteractiveCapture&) = delete;
  InteractiveCapture& operator=(const InteractiveCapture&) = delete;

  // Shows the progress dialog, then starts the worker on a new thread; `ended` is called from
  // the worker's thread once it has returned. False when the thread could not be created (the
  // dialog then stays open until the user closes it).
  bool StartCapture(CaptureJob job, std::function<void(WorkerEnd)> ended);

  // Runs the Tmall QR script in this view for a worker; the QR step's messages go to
  // `messages`, or to message boxes when it is null.
  std::shared_ptr<QrScriptRunner> QrRunner(std::shared_ptr<MessageBoxHost> messages = nullptr);

 private:
  GtkWindow* owner_;
  std::shared_ptr<DeferredCallQueue> deferred_;
  // Points at the browser while this object lives; QR runners hold it weakly.
  std::shared_ptr<BrowserHost*> browser_;
  // True until the owner window is destroyed; shared with the workers started here.
  std::shared_ptr<std::atomic<bool>> windowAlive_ = std::make_shared<std::atomic<bool>>(true);
};

// Workers started by any window that have not ended yet. Any thread.
int RunningCaptureWorkers();

// Counts a worker thread that is not the interactive capture's among the running ones, for
// as long as it lives. Any thread.
class RunningWorkerMark {
 public:
  RunningWorkerMark();
  ~RunningWorkerMark();
  RunningWorkerMark(const RunningWorkerMark&) = delete;
  RunningWorkerMark& operator=(const RunningWorkerMark&) = delete;
};

}  // namespace trawlbox
