// Starting a download worker on a thread of its own.
#pragma once

#include <functional>
#include <memory>

#include "base/MessageBox.h"
#include "capture/CaptureJob.h"
#include "capture/DownloadWorker.h"
#include "capture/download/VideoRemuxer.h"

namespace trawlbox {

// What surrounds one download worker on its thread: the progress sink and the message box
// host it reports to, and the remuxer that makes its joined videos MP4 files (none: they
// stay as joined).
class WorkerSurroundings {
 public:
  virtual ~WorkerSurroundings() = default;
  virtual ProgressSink& Progress() = 0;
  virtual MessageBoxHost& Messages() = 0;
  virtual VideoRemuxer* Remuxer() { return nullptr; }
};

// Runs the download worker for `job` on a thread of its own with real downloads (libcurl).
// On that thread `surround` first makes the worker's surroundings, then the worker runs; its
// downloader and then its surroundings are destroyed, and last `ended` (when given) is called
// with how the run ended, still on the worker thread. Nobody joins the thread: it ends by itself,
// and the window that started it may close before it does. False when no thread could be created.
bool StartWorkerThread(CaptureJob job,
                       std::function<std::unique_ptr<WorkerSurroundings>()> surround,
                       std::function<void(WorkerEnd)> ended = nullptr);

}  // namespace trawlbox
