#include "app/UnattendedRun.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "app/capture/ControlComponent.h"
#include "app/capture/WorkerThread.h"
#include "app/settings/DownloadSetting.h"
#include "capture/BatchCollector.h"

namespace trawlbox {
namespace {

void PrintLine(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// Runs a call from the main loop after a delay.
void Schedule(int milliseconds, std::function<void()> call) {
  auto* heap = new std::function<void()>(std::move(call));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(milliseconds),
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// The run: the window, the collector once the window's capture component exists, and the
// capture start that runs the worker without a progress dialog.
class UnattendedRun final : public MessageBoxHost,
                            public std::enable_shared_from_this<UnattendedRun> {
 public:
  explicit UnattendedRun(CollectOptions collect) : collect_(std::move(collect)) {}

  int Run(AppWindowOptions options) {
    std::weak_ptr<UnattendedRun> weak = shared_from_this();
    options.initialUri = "none";  // the run opens its pages itself
    options.control.messages = this;
    options.control.storeSettings = false;
    options.control.startCapture = [weak](CaptureJob job) {
      auto self = weak.lock();
      return self && self->StartWorker(std::move(job));
    };
    window_ = AppWindow::Open(std::move(options));
    window_->AddRef();
    StartWhenReady();
    gtk_main();
    window_->Release();
    return exitStatus_;
  }

  // Messages of the capture commands, before and after the collector exists.
  MessageAnswer Show(const Message& message) override {
    if (collector_) return collector_->Show(message);
    PrintLine("[" + message.title + "] " + message.text);
    return message.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
  }

 private:
  void StartWhenReady() {
    if (window_->IsClosed()) {
      PrintLine("the window was closed before the run could start");
      return;
    }
    ControlComponent* control = window_->FindComponent<ControlComponent>();
    if (!control) {
      Schedule(100, [self = shared_from_this()] { self->StartWhenReady(); });
      return;
    }
    AppWindow* window = window_;
    collector_ = std::make_unique<BatchCollector>(
        BatchCollectorPorts{control->Browser(), window->GetDownloadSetting(),
                            [window] {
                              if (auto* c = window->FindComponent<ControlComponent>()) {
                                c->Controller().CollectProduct();
                              }
                            },
                            [window](std::function<void()> done) {
                              if (auto* c = window->FindComponent<ControlComponent>()) {
                                c->Controller().CollectComments(std::move(done));
                              } else {
                                done();
                              }
                            },
                            window->CaptureBusyFlag(), &Schedule, &PrintLine,
                            [this](int status) {
                              exitStatus_ = status;
                              gtk_main_quit();
                            }},
        collect_, scripts_);
    collector_->Start();
  }

  bool StartWorker(CaptureJob job) {
    if (!collector_) return false;
    collector_->OnCaptureStarted(job.folder);
    auto self = shared_from_this();
    return StartWorkerThread(
        std::move(job),
        [self] {
          return std::make_unique<BorrowedSurroundings>(self->collector_->Progress(),
                                                        *self->collector_);
        },
        [self] { Schedule(0, [self] { self->collector_->OnWorkerEnded(); }); });
  }

  CollectOptions collect_;
  ScriptTable scripts_;
  AppWindow* window_ = nullptr;
  std::unique_ptr<BatchCollector> collector_;
  int exitStatus_ = 1;  // stays 1 when the window is closed before the run ends
};

}  // namespace

int RunUnattended(const CollectOptions& collect, AppWindowOptions window) {
  auto run = std::make_shared<UnattendedRun>(collect);
  return run->Run(std::move(window));
}

}  // namespace trawlbox
