#include "app/UnattendedRun.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "app/capture/ControlComponent.h"
#include "app/capture/InteractiveCapture.h"
#include "app/settings/DownloadSetting.h"
#include "base/TemporaryFiles.h"
#include "base/TextUnits.h"
#include "capture/BatchCollector.h"
#include "capture/WorkerThread.h"

namespace trawlbox {
namespace {

void PrintLine(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "%s\n", PrintableText(line).c_str());
  std::fflush(stderr);
}

// Runs a call from the main loop after a delay. Any thread.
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

// The run: one window per lane, all of the same browser profile (the same user data folder),
// the collector once every window's capture component exists, and the capture start that
// runs the worker without a progress dialog.
class UnattendedRun final : public std::enable_shared_from_this<UnattendedRun> {
 public:
  explicit UnattendedRun(CollectOptions collect) : collect_(std::move(collect)) {}

  int Run(AppWindowOptions options) {
    if (!OpenRecords()) return 2;
    if (collect_.shard) {
      PrintLine("trawlbox: part " + std::to_string(collect_.shard->index) + "/" +
                std::to_string(collect_.shard->count) +
                " of the list: " + std::to_string(collect_.addresses.size()) + " of " +
                std::to_string(collect_.listSize) + " pages");
    }
    template_ = std::move(options);
    template_.initialUri = "none";  // the run opens its pages itself
    template_.control.storeSettings = false;
    slots_.resize(static_cast<std::size_t>(collect_.jobs));
    for (std::size_t i = 0; i < slots_.size(); ++i) slots_[i] = std::make_unique<Slot>(*this, i);

    std::weak_ptr<UnattendedRun> weak = shared_from_this();
    for (const int signal : {SIGINT, SIGTERM}) {
      signalSources_.push_back(g_unix_signal_add_full(
          G_PRIORITY_HIGH, signal,
          [](gpointer data) -> gboolean {
            auto* entry = static_cast<SignalEntry*>(data);
            if (auto self = entry->run.lock()) self->OnSignal(entry->signal);
            return G_SOURCE_CONTINUE;
          },
          new SignalEntry{weak, signal},
          [](gpointer data) { delete static_cast<SignalEntry*>(data); }));
    }

    // Every window has the same user data folder, so all views share one browser profile.
    for (std::size_t i = 0; i < slots_.size(); ++i) OpenWindow(i);
    gtk_main();
    for (const guint source : signalSources_) g_source_remove(source);
    for (auto& slot : slots_) {
      if (slot->window == nullptr) continue;
      if (!slot->window->IsClosed()) {
        g_signal_handlers_disconnect_by_data(slot->window->Window(), slot.get());
      }
      slot->window->Release();
    }
    return exitStatus_;
  }

 private:
  struct SignalEntry {
    std::weak_ptr<UnattendedRun> run;
    int signal;
  };

  // One window of the run: where its capture commands' messages go before and after the
  // collector exists.
  struct Slot final : MessageBoxHost {
    Slot(UnattendedRun& run, std::size_t index) : run(run), index(index) {}
    MessageAnswer Show(const Message& message) override {
      if (run.collector_ && index < run.collector_->LaneCount()) {
        return run.collector_->Messages(index).Show(message);
      }
      PrintLine("[" + message.title + "] " + message.text);
      return message.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
    UnattendedRun& run;
    std::size_t index;
    AppWindow* window = nullptr;
    bool ready = false;
    bool gone = false;  // the window or its view was closed
  };

  bool OpenRecords() {
    std::string error;
    if (!collect_.archivePath.empty()) {
      records_.archive = CollectArchive::Open(collect_.archivePath, error);
      if (!records_.archive) {
        PrintLine("trawlbox: " + error);
        return false;
      }
    }
    if (!collect_.reportPath.empty()) {
      records_.report = CollectReport::Open(collect_.reportPath, error);
      if (!records_.report) {
        PrintLine("trawlbox: " + error);
        return false;
      }
    }
    return true;
  }

  void OpenWindow(std::size_t index) {
    AppWindowOptions options = template_;
    std::weak_ptr<UnattendedRun> weak = shared_from_this();
    Slot& slot = *slots_[index];
    options.control.messages = &slot;
    options.control.startCapture = [weak, index](CaptureJob job) {
      auto self = weak.lock();
      return self && self->collector_ && self->collector_->StartCapture(index, std::move(job));
    };
    options.onFirstViewReady = [weak, index] {
      if (auto self = weak.lock()) self->ViewReady(index);
    };
    // Ctrl+W closes the view without the window: the lane is told while the view's browser
    // host and observer still exist, and never uses them afterwards.
    options.control.onClosing = [weak, index] {
      if (auto self = weak.lock()) self->WindowGone(index);
    };
    // Nobody answers a save dialog in a run.
    options.onPageDownloadRefused = [](const std::string& address) {
      PrintLine("trawlbox: refused a download the page started: " + address);
    };
    slot.window = AppWindow::Open(std::move(options));
    slot.window->AddRef();
    g_signal_connect(slot.window->Window(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       auto* slot = static_cast<Slot*>(data);
                       slot->run.WindowGone(slot->index);
                     }),
                     &slot);
  }

  void ViewReady(std::size_t index) {
    slots_[index]->ready = true;
    for (const auto& slot : slots_) {
      if (!slot->ready) return;
    }
    // From the main loop: the windows finish their view's creation first.
    Schedule(0, [self = shared_from_this()] { self->StartCollector(); });
  }

  void StartCollector() {
    if (collector_ || finished_) return;
    std::weak_ptr<UnattendedRun> weak = shared_from_this();
    collector_ = std::make_unique<BatchCollector>(
        BatchCollectorPorts{
            .schedule = &Schedule,
            .print = &PrintLine,
            .finish =
                [weak](int status) {
                  if (auto self = weak.lock()) self->Finish(status);
                },
            .now = {},
            .startWorker =
                [weak](CaptureJob job, MessageBoxHost& messages, ProgressSink& progress,
                       std::function<void()> ended) {
                  auto self = weak.lock();
                  return self &&
                         self->StartWorker(std::move(job), messages, progress, std::move(ended));
                },
        },
        collect_, scripts_, std::move(records_));
    for (const auto& slot : slots_) {
      AppWindow* window = slot->window;
      ControlComponent* control = window->FindComponent<ControlComponent>();
      if (window->IsClosed() || control == nullptr) {
        PrintLine("trawlbox: a window of the run has no browser view");
        Finish(1);
        return;
      }
      collector_->AddLane(CollectLanePorts{
          .browser = control->Browser(),
          .observer = &control->Observer(),
          .panel = window->GetDownloadSetting(),
          .collectProduct =
              [window](std::uint64_t command, std::function<bool()> wanted) {
                if (auto* c = window->FindComponent<ControlComponent>()) {
                  c->Controller().CollectProduct(command, std::move(wanted));
                }
              },
          .collectComments =
              [window](std::function<bool()> wanted, std::function<void()> done) {
                if (auto* c = window->FindComponent<ControlComponent>()) {
                  c->Controller().CollectComments(std::move(done), std::move(wanted));
                } else {
                  done();
                }
              },
          .busy = window->CaptureBusyFlag(),
          // A person is asked to act in this window: it comes to the front.
          .raise =
              [window] {
                if (!window->IsClosed()) gtk_window_present(window->Window());
              },
      });
    }
    collector_->Start();
  }

  // A lane's worker: the lane's progress and messages, counted among the running workers.
  class LaneSurroundings final : public WorkerSurroundings {
   public:
    LaneSurroundings(ProgressSink& progress, MessageBoxHost& messages)
        : progress_(progress), messages_(messages) {}
    ProgressSink& Progress() override { return progress_; }
    MessageBoxHost& Messages() override { return messages_; }

   private:
    RunningWorkerMark running_;
    ProgressSink& progress_;
    MessageBoxHost& messages_;
  };

  bool StartWorker(CaptureJob job, MessageBoxHost& messages, ProgressSink& progress,
                   std::function<void()> ended) {
    // `ended` keeps the run, whose collector owns the lane, alive until the worker is done.
    return StartWorkerThread(
        std::move(job),
        [&progress, &messages] { return std::make_unique<LaneSurroundings>(progress, messages); },
        [self = shared_from_this(), ended = std::move(ended)]() mutable {
          Schedule(0, std::move(ended));
        });
  }

  // The window, or only its view, of lane `index` is gone or about to go.
  void WindowGone(std::size_t index) {
    if (slots_[index]->gone) return;
    slots_[index]->gone = true;
    slots_[index]->ready = false;
    if (finished_) return;
    if (collector_) {
      collector_->LaneGone(index);
      return;
    }
    PrintLine("trawlbox: the window was closed before the run could start");
    Finish(1);
  }

  void OnSignal(int signal) {
    const int status = 128 + signal;
    if (stopRequested_) {
      // A second signal: end now, leaving complete files only.
      PrintLine("trawlbox: stopped at once");
      RemoveRegisteredTemporaryFiles();
      std::fflush(nullptr);
      ::_exit(status);
    }
    stopRequested_ = true;
    if (collector_) {
      collector_->Stop(status);
    } else {
      Finish(status);
    }
  }

  void Finish(int status) {
    if (finished_) return;
    finished_ = true;
    exitStatus_ = status;
    gtk_main_quit();
  }

  CollectOptions collect_;
  CollectRecords records_;
  ScriptTable scripts_;
  AppWindowOptions template_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<guint> signalSources_;
  std::unique_ptr<BatchCollector> collector_;
  bool stopRequested_ = false;
  bool finished_ = false;
  int exitStatus_ = 1;  // stays 1 when the windows are closed before the run ends
};

}  // namespace

int RunUnattended(const CollectOptions& collect, AppWindowOptions window) {
  auto run = std::make_shared<UnattendedRun>(collect);
  return run->Run(std::move(window));
}

}  // namespace trawlbox
