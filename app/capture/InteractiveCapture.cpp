#include "app/capture/InteractiveCapture.h"

#include "app/capture/GstVideoRemuxer.h"
#include "app/capture/GtkProgressSink.h"
#include "app/capture/ProgressDialog.h"
#include "app/dialogs/GtkMessageBox.h"
#include "app/gtk/DeferredCallQueue.h"
#include "app/gtk/MainThreadCall.h"
#include "capture/WorkerThread.h"

namespace trawlbox {
namespace {

// Hands the worker's QR request to the UI thread and runs the script there, in the view the
// capture started from. When the view or the window is gone the request goes nowhere. The
// completion's messages go to `messages`, or to a message box when it is null.
class ViewQrScriptRunner final : public QrScriptRunner {
 public:
  ViewQrScriptRunner(std::weak_ptr<BrowserHost*> browser,
                     std::shared_ptr<DeferredCallQueue> deferred,
                     std::shared_ptr<MessageBoxHost> messages)
      : browser_(std::move(browser)), deferred_(std::move(deferred)), messages_(messages) {}

  void RunQrScript(const std::string& script, Completion completion) override {
    deferred_->Post(
        [browser = browser_, script, completion = std::move(completion), messages = messages_] {
          const auto host = browser.lock();
          if (!host || !*host) return;
          (*host)->RunScript(script, [completion, messages](ScriptResult result) {
            if (messages) {
              completion(result, *messages);
              return;
            }
            GtkMessageBox box(nullptr);
            completion(result, box);
          });
        });
  }

 private:
  std::weak_ptr<BrowserHost*> browser_;
  std::shared_ptr<DeferredCallQueue> deferred_;
  std::shared_ptr<MessageBoxHost> messages_;
};

// The worker's message boxes while its window lives; once the window is closed they go
// nowhere (the capture then ends quietly at its next stop check).
class MessagesWhileWindowLives final : public MessageBoxHost {
 public:
  explicit MessagesWhileWindowLives(std::shared_ptr<std::atomic<bool>> windowAlive)
      : windowAlive_(std::move(windowAlive)) {}
  MessageAnswer Show(const Message& message) override {
    MessageAnswer answer =
        message.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    // Checked on the GTK thread, where the window is closed, so no box can slip through.
    RunOnGtkThreadAndWait([&] {
      if (windowAlive_->load()) answer = box_.Show(message);
    });
    return answer;
  }

 private:
  std::shared_ptr<std::atomic<bool>> windowAlive_;
  GtkMessageBox box_{nullptr};
};

std::atomic<int> runningWorkers{0};

// An interactive worker's surroundings: the progress dialog and message boxes while the window
// lives. Counted in runningWorkers from before it is made until after it is gone.
class InteractiveSurroundings final : public WorkerSurroundings {
 public:
  InteractiveSurroundings(std::shared_ptr<std::atomic<bool>> windowAlive, GtkProgressSink progress,
                          std::shared_ptr<std::atomic<bool>> stopFlag)
      : progress_(std::move(progress)),
        messages_(std::move(windowAlive)),
        remuxer_(std::move(stopFlag)) {}
  ProgressSink& Progress() override { return progress_; }
  MessageBoxHost& Messages() override { return messages_; }
  VideoRemuxer* Remuxer() override { return &remuxer_; }

 private:
  struct Counted {
    Counted() { ++runningWorkers; }
    ~Counted() { --runningWorkers; }
  } counted_;
  GtkProgressSink progress_;
  MessagesWhileWindowLives messages_;
  // Stops with the capture.
  GstVideoRemuxer remuxer_;
};

void MarkWindowGone(GtkWidget*, gpointer data) {
  static_cast<std::shared_ptr<std::atomic<bool>>*>(data)->get()->store(false);
}

void FreeAliveFlag(gpointer data, GClosure*) {
  delete static_cast<std::shared_ptr<std::atomic<bool>>*>(data);
}

}  // namespace

int RunningCaptureWorkers() { return runningWorkers.load(); }

RunningWorkerMark::RunningWorkerMark() { ++runningWorkers; }
RunningWorkerMark::~RunningWorkerMark() { --runningWorkers; }

InteractiveCapture::InteractiveCapture(GtkWindow* owner,
                                       std::shared_ptr<DeferredCallQueue> deferred,
                                       BrowserHost& browser)
    : owner_(owner),
      deferred_(std::move(deferred)),
      browser_(std::make_shared<BrowserHost*>(&browser)) {
  if (owner_) {
    g_signal_connect_data(owner_, "destroy", G_CALLBACK(&MarkWindowGone),
                          new std::shared_ptr<std::atomic<bool>>(windowAlive_), &FreeAliveFlag,
                          GConnectFlags(0));
  }
}

InteractiveCapture::~InteractiveCapture() { *browser_ = nullptr; }

std::shared_ptr<QrScriptRunner> InteractiveCapture::QrRunner(
    std::shared_ptr<MessageBoxHost> messages) {
  return std::make_shared<ViewQrScriptRunner>(browser_, deferred_, messages);
}

bool InteractiveCapture::StartCapture(CaptureJob job, std::function<void(WorkerEnd)> ended) {
  // The worker reports into this capture's dialog only, even while another window captures.
  GtkProgressSink progress(
      ProgressDialog::Start(owner_, "下载进度", "0%", job.stopFlag, job.totalCount));
  std::shared_ptr<std::atomic<bool>> stopFlag = job.stopFlag;
  return StartWorkerThread(
      std::move(job),
      [alive = windowAlive_, progress, stopFlag = std::move(stopFlag)] {
        return std::make_unique<InteractiveSurroundings>(alive, progress, stopFlag);
      },
      std::move(ended));
}

}  // namespace trawlbox
