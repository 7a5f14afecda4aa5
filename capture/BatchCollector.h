#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/MessageBox.h"
#include "capture/BrowserHost.h"
#include "capture/CollectOptions.h"
#include "capture/DownloadWorker.h"
#include "capture/ScriptTable.h"
#include "settings/DownloadSettings.h"

namespace trawlbox {

// What the unattended run works through. The referenced objects outlive the collector.
struct BatchCollectorPorts {
  BrowserHost& browser;
  // The settings panel: the run's options are put into it before each capture.
  DownloadSettingControls& panel;
  // The same command path as the panel's buttons. The product command ends when the busy
  // flag is clear again with no worker started, or when its worker has ended
  // (OnWorkerEnded); the comment command calls `done` when it has ended.
  std::function<void()> collectProduct;
  std::function<void(std::function<void()> done)> collectComments;
  std::shared_ptr<std::atomic<bool>> busy;
  // Runs `call` on the main thread after `milliseconds`.
  std::function<void(int milliseconds, std::function<void()> call)> schedule;
  // One line of output (standard error); called from any thread, one line at a time.
  std::function<void(const std::string& line)> print;
  // The run is over; the process should end with this status.
  std::function<void(int exitStatus)> finish;
};

// Captures a list of pages one after the other, unattended: for each address it navigates,
// waits (polling about once a second) until the page has loaded and the shop's script gives
// a usable result or the time-out passes, runs the collect command exactly as the button
// does, and waits until the capture has ended before the next address. Every message becomes
// one line prefixed by the address; questions get the answer that keeps the capture going.
// At the end it prints a summary per address and finishes with 0 when every page was
// captured without a failed item, else 1.
//
// Threads: everything runs on the main thread except Show() and the progress sink, which the
// download worker calls from its own thread.
class BatchCollector : public MessageBoxHost {
 public:
  BatchCollector(BatchCollectorPorts ports, CollectOptions options, const ScriptTable& scripts);
  ~BatchCollector() override;

  void Start();

  // The capture's hooks: a worker was started for `folder`, and it has ended.
  void OnCaptureStarted(const std::string& folder);
  void OnWorkerEnded();

  // Messages of the commands and of the worker. Any thread.
  MessageAnswer Show(const Message& message) override;
  // Progress of the worker. Any thread.
  ProgressSink& Progress() { return progress_; }

  struct Outcome {
    std::string address;
    bool captured = false;
    std::string refusal;  // why the page was refused
    std::string folder;
    int filesWritten = 0;
    int failedItems = 0;
  };
  const std::vector<Outcome>& Outcomes() const { return outcomes_; }

 private:
  class ConsoleProgress final : public ProgressSink {
   public:
    explicit ConsoleProgress(BatchCollector& owner) : owner_(owner) {}
    bool FindDialog() override { return true; }
    void ReportProgress(int done, int total) override;
    void CloseProgressDialog() override {}

   private:
    BatchCollector& owner_;
  };

  void Next();
  void Poll(std::uint64_t generation);
  void RunCommand(std::uint64_t generation);
  void WatchProduct(std::uint64_t generation);
  void EndAddress();
  void ApplyOptionsToPanel();
  void PrintSummary();
  void Print(const std::string& text);

  BatchCollectorPorts ports_;
  CollectOptions options_;
  const ScriptTable& scripts_;
  ConsoleProgress progress_{*this};
  std::shared_ptr<BatchCollector*> self_;

  std::size_t index_ = 0;
  std::uint64_t generation_ = 0;  // one per address; stale timers and answers are ignored
  bool loaded_ = false;
  bool commandRan_ = false;
  bool workerStarted_ = false;
  int waitedMs_ = 0;
  BrowserHost::HandlerId completedHandler_ = 0;

  std::mutex mutex_;  // guards outcomes_ and the current address against the worker thread
  std::vector<Outcome> outcomes_;
  std::string currentAddress_;
  bool downloading_ = false;
  std::string lastMessage_;
  bool completedMessage_ = false;
};

}  // namespace trawlbox
