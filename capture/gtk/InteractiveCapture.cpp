#include "capture/gtk/InteractiveCapture.h"

#include <system_error>
#include <thread>

#include "app/DeferredCallQueue.h"
#include "app/GtkMessageBox.h"
#include "capture/CurlDownloader.h"
#include "capture/DownloadWorker.h"
#include "capture/gtk/GtkProgressSink.h"
#include "capture/gtk/ProgressDialog.h"

namespace trawlbox {
namespace {

// Hands the worker's QR request to the UI thread and runs the script there, in the view the
// capture started from. When the view or the window is gone the request goes nowhere.
class ViewQrScriptRunner final : public QrScriptRunner {
 public:
  ViewQrScriptRunner(std::weak_ptr<BrowserHost*> browser,
                     std::shared_ptr<DeferredCallQueue> deferred)
      : browser_(std::move(browser)), deferred_(std::move(deferred)) {}

  void RunQrScript(const std::string& script, Completion completion) override {
    deferred_->Post([browser = browser_, script, completion = std::move(completion)] {
      const auto host = browser.lock();
      if (!host || !*host) return;
      (*host)->RunScript(script, [completion](ScriptResult result) {
        GtkMessageBox messages(nullptr);
        completion(result, messages);
      });
    });
  }

 private:
  std::weak_ptr<BrowserHost*> browser_;
  std::shared_ptr<DeferredCallQueue> deferred_;
};

}  // namespace

InteractiveCapture::InteractiveCapture(GtkWindow* owner,
                                       std::shared_ptr<DeferredCallQueue> deferred,
                                       BrowserHost& browser)
    : owner_(owner),
      deferred_(std::move(deferred)),
      browser_(std::make_shared<BrowserHost*>(&browser)) {}

InteractiveCapture::~InteractiveCapture() { *browser_ = nullptr; }

std::shared_ptr<QrScriptRunner> InteractiveCapture::QrRunner() {
  return std::make_shared<ViewQrScriptRunner>(browser_, deferred_);
}

bool InteractiveCapture::StartCapture(CaptureJob job) {
  ProgressDialog::Start(owner_, "下载进度", "0%", job.stopFlag, job.totalCount);
  try {
    std::thread worker([job = std::move(job)]() mutable {
      GtkProgressSink progress;
      GtkMessageBox messages(nullptr);
      CurlDownloader downloader;
      RunDownloadWorker(std::move(job), WorkerPorts{progress, messages, downloader});
    });
    // Nobody joins the worker: it ends by itself, and the window may close before it does.
    worker.detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

}  // namespace trawlbox
