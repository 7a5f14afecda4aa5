#include "app/UnattendedRun.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include "app/capture/ControlComponent.h"
#include "app/capture/GstVideoRemuxer.h"
#include "app/capture/InteractiveCapture.h"
#include "app/gtk/MainThreadCall.h"
#include "base/TemporaryFiles.h"
#include "base/TextUnits.h"
#include "capture/CaptureEngine.h"
#include "capture/WorkerThread.h"
#include "capture/collect/BatchCollector.h"
#include "capture/collect/RunOutput.h"
#include "capture/shops/ViewContentRules.h"

namespace trawlbox {
namespace {

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Whether a line the browser engine's processes (or GLib for them) wrote to standard error
// is its own warning: "** (WebKitWebProcess:123): WARNING **: ...", "(…): WebKit-WARNING",
// the blank line GLib puts before a warning, and the graphics stack's notes.
bool IsEngineWarning(std::string_view line) {
  return line.empty() || line.find("(WebKit") != std::string_view::npos ||
         line.find("WebKit-") != std::string_view::npos ||
         line.find("WebKit wasn't") != std::string_view::npos ||
         line.starts_with("libEGL warning") || line.starts_with("MESA");
}

// Keeps the browser engine's own warnings out of the run's output: from here on the
// process's standard error (which the engine's processes inherit when they start) is a pipe
// to a small filter process that passes every other line on to the real standard error, so
// faults and reports of this process still reach it, also when this process ends first.
// Returns the real standard error for the run's own lines (2 when the filter cannot start).
int KeepEngineWarningsOut() {
  const int real = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  int pipeFds[2];
  if (real < 0 || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    if (real >= 0) ::close(real);
    return STDERR_FILENO;
  }
  std::fflush(stderr);
  const pid_t filter = ::fork();
  if (filter < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::close(real);
    return STDERR_FILENO;
  }
  if (filter == 0) {
    // The filter: only the pipe and the real standard error stay open (a lock of the browser
    // profile must not outlive the program here), and the run's signals are the run's.
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    ::dup2(pipeFds[0], STDIN_FILENO);
    ::dup2(real, STDOUT_FILENO);
    ::close_range(3, UINT_MAX, 0);
    // No allocation here: the program may have had other threads when it forked.
    static char line[1 << 16];
    std::size_t used = 0;
    char buffer[4096];
    while (true) {
      const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      for (ssize_t i = 0; i < got; ++i) {
        line[used++] = buffer[i];
        if (buffer[i] != '\n' && used < sizeof line) continue;
        const std::string_view text(line, used);
        const bool whole = buffer[i] == '\n';
        if (!whole || !IsEngineWarning(text.substr(0, used - 1))) WriteAll(STDOUT_FILENO, text);
        used = 0;
      }
    }
    if (used > 0 && !IsEngineWarning(std::string_view(line, used))) {
      WriteAll(STDOUT_FILENO, std::string_view(line, used));
    }
    ::_exit(0);
  }
  ::close(pipeFds[0]);
  ::dup2(pipeFds[1], STDERR_FILENO);  // without close-on-exec: the engine's processes inherit it
  ::close(pipeFds[1]);
  // The filter ignores the terminal's signals; should it still be gone, writes fail instead
  // of ending the program.
  ::signal(SIGPIPE, SIG_IGN);
  return real;
}

// The run's output: set up once by RunUnattended; worker threads keep it while they print.
std::shared_ptr<RunOutput>& Output() {
  static std::shared_ptr<RunOutput> output;
  return output;
}

void PrintLine(LineLevel level, const std::string& line) {
  if (const auto output = Output()) {
    output->Line(level, PrintableText(line));
  } else {
    std::fprintf(stderr, "%s\n", PrintableText(line).c_str());
  }
}

// The messages of one page's capture, one line each in the form the window's messages have
// always had on standard error ("<address>: [提示] 商品信息采集完毕"), shown with -v; questions
// get the answer that keeps the capture going. Any thread.
class PrintedMessages final : public MessageBoxHost {
 public:
  explicit PrintedMessages(std::string address) : address_(std::move(address)), output_(Output()) {}
  MessageAnswer Show(const Message& message) override {
    const std::string line = address_ + ": [" + message.title + "] " + OneLine(message.text);
    if (output_) {
      output_->Line(LineLevel::Detail, PrintableText(line));
    } else {
      PrintLine(LineLevel::Detail, line);
    }
    return message.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
  }

 private:
  std::string address_;
  std::shared_ptr<RunOutput> output_;  // outlives the run while this worker prints
};

// A run's download worker reports no progress of its own: the lane prints it from the
// engine's events.
class NoProgress final : public ProgressSink {
 public:
  void ReportProgress(int, int) override {}
  void CloseProgressDialog() override {}
};

// A lane's worker: printed messages, no dialog, counted among the running workers.
class LaneSurroundings final : public WorkerSurroundings {
 public:
  LaneSurroundings(std::string address, std::shared_ptr<std::atomic<bool>> stopFlag)
      : messages_(std::move(address)), remuxer_(std::move(stopFlag)) {}
  ProgressSink& Progress() override { return progress_; }
  MessageBoxHost& Messages() override { return messages_; }
  VideoRemuxer* Remuxer() override { return &remuxer_; }

 private:
  RunningWorkerMark running_;
  NoProgress progress_;
  PrintedMessages messages_;
  // Stops with the page's capture.
  GstVideoRemuxer remuxer_;
};

// The run: one window per lane, all of the same browser profile (the same user data folder),
// a capture engine per window over its view, and the collector once every window's view
// exists. The run asks the engines for captures itself: it never touches a window's controls.
//
// The run belongs to RunUnattended's frame on the main thread and to nothing else: what it
// hands to the main loop, to its windows or to a signal source holds only `self_` weakly (a
// pointer that goes null when the run ends), so no call left behind can keep the run alive
// or end it, and the run, its collector and its engines are always destroyed on the main
// thread, after its windows were released. Those calls run on the main thread, where they
// look at the pointer. Main thread only.
class UnattendedRun final {
 public:
  explicit UnattendedRun(CollectOptions collect) : collect_(std::move(collect)) {}
  ~UnattendedRun() { *self_ = nullptr; }
  UnattendedRun(const UnattendedRun&) = delete;
  UnattendedRun& operator=(const UnattendedRun&) = delete;

  int Run(AppWindowOptions options) {
    // Everything the run needs is checked before any page opens.
    std::string error;
    const auto capture = RunCaptureOptions(collect_, options.settingsStore, error);
    if (!capture) {
      PrintLine(LineLevel::Error, "trawlbox: " + error);
      return kExitUnusable;
    }
    capture_ = *capture;
    if (!OpenRecords()) return kExitUnusable;
    if (collect_.shard) {
      PrintLine(LineLevel::Page, "trawlbox: part " + std::to_string(collect_.shard->index) + "/" +
                                     std::to_string(collect_.shard->count) +
                                     " of the list: " + std::to_string(collect_.addresses.size()) +
                                     " of " + std::to_string(collect_.listSize) + " pages");
    }
    template_ = std::move(options);
    template_.initialUri = "none";  // the run opens its pages itself
    template_.control.storeSettings = false;
    slots_.resize(static_cast<std::size_t>(collect_.jobs));
    for (std::size_t i = 0; i < slots_.size(); ++i) slots_[i] = std::make_unique<Slot>(*this, i);

    const std::weak_ptr<UnattendedRun*> weak = self_;
    for (const int signal : {SIGINT, SIGTERM}) {
      signalSources_.push_back(g_unix_signal_add_full(
          G_PRIORITY_HIGH, signal,
          [](gpointer data) -> gboolean {
            auto* entry = static_cast<SignalEntry*>(data);
            if (const auto self = entry->run.lock(); self && *self) {
              (*self)->OnSignal(entry->signal);
            }
            return G_SOURCE_CONTINUE;
          },
          new SignalEntry{weak, signal},
          [](gpointer data) { delete static_cast<SignalEntry*>(data); }));
    }

    // Every window has the same user data folder, so all views share one browser profile.
    // Unless told to load everything, the views load only what a capture reads: the windows
    // open once the profile's content rules are compiled (or loaded, compiled before).
    if (collect_.viewEverything) {
      OpenWindows();
    } else {
      ViewContentFilter::Prepare(
          template_.Profile().data, UnattendedViewRules(),
          [weak](std::shared_ptr<ViewContentFilter> filter) {
            const auto self = weak.lock();
            if (!self || !*self) return;
            if (!filter) {
              PrintLine(LineLevel::Error,
                        "trawlbox: the run's windows load everything their pages show");
            }
            (*self)->template_.viewFilter = std::move(filter);
            (*self)->OpenWindows();
          });
    }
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
    std::weak_ptr<UnattendedRun*> run;
    int signal;
  };

  // One window of the run and the capture engine over its view, which outlives the view so
  // that a download still running when the window closes ends as the engine's.
  struct Slot final : MessageBoxHost {
    Slot(UnattendedRun& run, std::size_t index) : run(run), index(index) {}
    // The window's own commands (nobody presses them in a run) print their messages.
    MessageAnswer Show(const Message& message) override {
      PrintLine(LineLevel::Detail, "[" + message.title + "] " + message.text);
      return message.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
    UnattendedRun& run;
    std::size_t index;
    AppWindow* window = nullptr;
    std::unique_ptr<CaptureEngine> engine;
    bool ready = false;
    bool gone = false;  // the window or its view was closed
  };

  bool OpenRecords() {
    std::string error;
    if (!collect_.archivePath.empty()) {
      records_.archive = CollectArchive::Open(collect_.archivePath, error);
      if (!records_.archive) {
        PrintLine(LineLevel::Error, "trawlbox: " + error);
        return false;
      }
    }
    if (!collect_.reportPath.empty()) {
      records_.report = CollectReport::Open(collect_.reportPath, error);
      if (!records_.report) {
        PrintLine(LineLevel::Error, "trawlbox: " + error);
        return false;
      }
    }
    return true;
  }

  void OpenWindows() {
    if (finished_) return;
    for (std::size_t i = 0; i < slots_.size(); ++i) OpenWindow(i);
  }

  void OpenWindow(std::size_t index) {
    AppWindowOptions options = template_;
    const std::weak_ptr<UnattendedRun*> weak = self_;
    Slot& slot = *slots_[index];
    options.control.messages = &slot;
    options.onFirstViewReady = [weak, index] {
      if (const auto self = weak.lock(); self && *self) (*self)->ViewReady(index);
    };
    // Ctrl+W closes the view without the window: the lane is told while the view's browser
    // host and observer still exist, and never uses them afterwards.
    options.control.onClosing = [weak, index] {
      if (const auto self = weak.lock(); self && *self) (*self)->WindowGone(index);
    };
    // Nobody answers a save dialog in a run.
    options.onPageDownloadRefused = [](const std::string& address) {
      PrintLine(LineLevel::Detail, "trawlbox: refused a download the page started: " + address);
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
    RunOnMainLoopAfter(0, [weak = std::weak_ptr(self_)] {
      if (const auto self = weak.lock(); self && *self) (*self)->StartCollector();
    });
  }

  void StartCollector() {
    if (collector_ || finished_) return;
    const std::weak_ptr<UnattendedRun*> weak = self_;
    BatchCollectorPorts ports{
        .schedule = &RunOnMainLoopAfter,
        .print = &PrintLine,
        .status = {},
        .finish =
            [weak](int status) {
              if (const auto self = weak.lock(); self && *self) (*self)->Finish(status);
            },
        .now = {},
        .wallNow = {},
    };
    // The status line only where it is shown: a terminal, and not -q.
    if (Output() && Output()->ShowsStatus()) {
      ports.status = [](const std::string& text) {
        if (const auto output = Output()) output->Status(PrintableText(text));
      };
    }
    collector_ = std::make_unique<BatchCollector>(std::move(ports), collect_, capture_, scripts_,
                                                  std::move(records_));
    for (const auto& slot : slots_) {
      AppWindow* window = slot->window;
      ControlComponent* control = window->FindComponent<ControlComponent>();
      if (window->IsClosed() || control == nullptr) {
        PrintLine(LineLevel::Error, "trawlbox: a window of the run has no browser view");
        Finish(1);
        return;
      }
      ResponseObserver* observer = &control->Observer();
      slot->engine = std::make_unique<CaptureEngine>(
          CaptureEnginePorts{
              .browser = control->Browser(),
              .schedule = &RunOnMainLoopAfter,
              .videoPlaylist = [observer] { return observer->Playlist(); },
              .startWorker = &StartWorker,
              // The QR step runs in the window's view while it lives; its messages are the
              // page's lines.
              .qrRunner = [window](const std::string& address) -> std::shared_ptr<QrScriptRunner> {
                auto* c = window->IsClosed() ? nullptr : window->FindComponent<ControlComponent>();
                if (c == nullptr) return nullptr;
                return c->QrRunner(std::make_shared<PrintedMessages>(address));
              },
          },
          scripts_);
      collector_->AddLane(CollectLanePorts{
          .browser = control->Browser(),
          .observer = observer,
          .engine = *slot->engine,
          // A person is asked to act in this window: it comes to the front, and shows its
          // pages whole from then on (the page the person sees is loaded again so).
          .raise =
              [window, filter = template_.viewFilter] {
                if (window->IsClosed()) return;
                gtk_window_present(window->Window());
                if (filter && window->BrowserView() != nullptr) {
                  filter->LiftFrom(window->BrowserView());
                }
              },
      });
    }
    collector_->Start();
  }

  static bool StartWorker(CaptureJob job, std::function<void(WorkerEnd)> ended) {
    std::string address = job.pageAddress;
    std::shared_ptr<std::atomic<bool>> stopFlag = job.stopFlag;
    return StartWorkerThread(
        std::move(job),
        [address = std::move(address), stopFlag = std::move(stopFlag)] {
          return std::make_unique<LaneSurroundings>(address, stopFlag);
        },
        std::move(ended));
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
    PrintLine(LineLevel::Error, "trawlbox: the window was closed before the run could start");
    Finish(1);
  }

  void OnSignal(int signal) {
    const int status = 128 + signal;
    if (stopRequested_) {
      // A second signal: end now, leaving complete files only.
      PrintLine(LineLevel::Error, "trawlbox: stopped at once");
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
  CaptureOptions capture_;
  CollectRecords records_;
  ScriptTable scripts_;
  AppWindowOptions template_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<guint> signalSources_;
  std::unique_ptr<BatchCollector> collector_;
  bool stopRequested_ = false;
  bool finished_ = false;
  int exitStatus_ = 1;  // stays 1 when the windows are closed before the run ends
  // Points at the run while it lives; calls handed out hold it weakly (see above).
  const std::shared_ptr<UnattendedRun*> self_ = std::make_shared<UnattendedRun*>(this);
};

}  // namespace

void StartRunOutput(const CollectOptions& collect) {
  if (Output()) return;
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  const int out = collect.verbosity == Verbosity::Verbose ? STDERR_FILENO : KeepEngineWarningsOut();
  Output() = std::make_shared<RunOutput>(collect.verbosity, terminal,
                                         [out](std::string_view bytes) { WriteAll(out, bytes); });
}

int RunUnattended(const CollectOptions& collect, AppWindowOptions window) {
  StartRunOutput(collect);
  UnattendedRun run(collect);
  return run.Run(std::move(window));
}

}  // namespace trawlbox
