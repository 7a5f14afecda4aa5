// Starting a download worker on a thread of its own.
#include "capture/WorkerThread.h"

#include <system_error>
#include <thread>
#include <utility>

#include "capture/download/CurlDownloader.h"

namespace trawlbox {

bool StartWorkerThread(CaptureJob job,
                       std::function<std::unique_ptr<WorkerSurroundings>()> surround,
                       std::function<void(WorkerEnd)> ended) {
  try {
    std::thread([job = std::move(job), surround = std::move(surround),
                 ended = std::move(ended)]() mutable {
      WorkerEnd end = WorkerEnd::Stopped;
      {
        const std::unique_ptr<WorkerSurroundings> around = surround();
        // The stop flag also ends a transfer in progress.
        CurlDownloader downloader(DownloadLimits{}, job.stopFlag);
        end = RunDownloadWorker(std::move(job),
                                WorkerPorts{around->Progress(), around->Messages(), downloader,
                                            WorkerTiming{}, around->Remuxer()});
      }
      if (ended) ended(end);
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

}  // namespace trawlbox
