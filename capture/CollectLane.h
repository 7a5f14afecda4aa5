#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/MessageBox.h"
#include "capture/BatchCollector.h"
#include "capture/CaptureJob.h"
#include "capture/CollectOptions.h"
#include "capture/DownloadWorker.h"

namespace trawlbox {

// The refusal of a page that the run's stop ended before it was captured.
inline constexpr const char* kStoppedRefusal = "stopped before the page was captured";
// The refusal of a page whose window (view) was closed before it was captured.
inline constexpr const char* kWindowClosedRefusal = "the window was closed";

// The QR code steps of one page's download: how many still wait for their answer, and whether
// the page stopped waiting for them (a later answer is then dropped).
struct QrSteps {
  std::atomic<int> pending{0};
  std::atomic<bool> givenUp{false};
};

// The text on one line: line feeds and carriage returns become spaces.
std::string OneLine(std::string text);

// One lane of an unattended run: a browser view (a window of its own) and the one page it
// works on at a time.
//
// Who calls what:
// - The collector (BatchCollector) owns the lanes and is the only caller of the operations
//   below: Open starts a page, StartCapture hands over the job of the page's product command,
//   Stop and MarkGone end the page early, EndWithoutDownload settles a job that needs no
//   download (skipped or refused).
// - The lane calls back into the collector when the page has ended (PageEnded) and to
//   admit a job (Admit).
// - The view's browser host and response observer call the lane's handlers (navigation,
//   responses, injected answers); the lane runs the shop's readiness script through the host
//   and the page's command through the ports.
// - The download worker calls Show (messages) and Progress() from its own thread.
//
// Threads: everything runs on the main thread except Show and the progress sink, which may be
// called from a download worker's thread; what they share with the main thread is guarded by
// the collector's mutex.
//
// What ends a page: the capture's end (the download worker has returned, the comment command
// called its `done`, or the product command refused the page), a refusal before the command
// (no valid address), the run's stop (Stop, then the lane ends once nothing of the page runs)
// or the view's end (MarkGone). Every step of a page carries a generation number: timers,
// script answers and events of an earlier step or page are ignored, and nothing is scheduled
// that could outlive the collector (scheduled calls hold a weak reference to it). Once
// MarkGone was called the lane never touches its host or observer again.
class CollectLane final : public MessageBoxHost {
 public:
  CollectLane(BatchCollector& owner, std::size_t number, CollectLanePorts ports);
  ~CollectLane() override;
  CollectLane(const CollectLane&) = delete;
  CollectLane& operator=(const CollectLane&) = delete;

  ProgressSink& Progress() { return progress_; }
  std::size_t Number() const { return number_; }
  // The page the lane works on. Main thread.
  std::optional<std::size_t> Page() const { return page_; }
  bool Busy() const { return page_.has_value(); }
  bool Gone() const { return gone_; }
  bool WaitingForPerson() const { return waitingForPerson_; }

  // Opens the page held while a person was asked to act.
  void Release() {
    if (page_ && heldForPerson_) Go();
  }

  // Another page left the wall (the login is shared): this one, waiting there too, is
  // opened again.
  void OpenAgainAfterPerson() {
    if (!page_ || !waitingForPerson_) return;
    waitingForPerson_ = false;
    Open(*page_, true);
  }
  // The page that ended last (valid during the collector's PageEnded).
  std::size_t EndedPage() const { return ended_; }

  // Puts the run's options into the view's settings panel.
  void ApplyOptionsToPanel(const CollectOptions& options);

  // Starts on page `index` of the list (after the run's pacing pause); `again`: the same
  // page once more, after it left a login or verification page (no pause, and its wait for a
  // person goes on counting).
  void Open(std::size_t index, bool again = false);

  // The product command wants to download `job`. A job of a command the lane gave up on
  // (a late script answer) is dropped.
  bool StartCapture(CaptureJob job);

  // Starts the worker for `job` into its folder, which no other download writes into.
  bool StartWorker(CaptureJob& job);

  // The capture was taken care of without a download of this lane (skipped, refused).
  void MarkCaptureHandled() { workerStarted_ = true; }

  // The page ends without a download: the busy flag is cleared and the lane moves on.
  void EndWithoutDownload(CaptureJob& job);

  // The run stops: a running download is told to stop, a page not yet captured is abandoned;
  // a command in flight ends by itself.
  void Stop();
  void Abandon();
  // The run's stop did not end the page in time: a command still in flight is given up on.
  void StopNow();

  // The view is gone: no more pages; the page in progress ends as refused unless its download
  // runs, which ends on its own.
  void MarkGone();

  // A message of the page's commands or download: one line; questions get the answer that
  // keeps the capture going. Any thread.
  MessageAnswer Show(const Message& message) override;

 private:
  class ConsoleProgress final : public ProgressSink {
   public:
    explicit ConsoleProgress(CollectLane& lane) : lane_(lane) {}
    bool FindDialog() override { return true; }
    void ReportProgress(int done, int total) override;
    void CloseProgressDialog() override {}

   private:
    CollectLane& lane_;
  };

  // Runs `call` on this lane after `milliseconds`, unless the lane has moved on to another
  // step (generation) or the collector is gone by then.
  template <typename F>
  void Later(int milliseconds, std::uint64_t generation, F call);

  void Print(const std::string& line) { owner_.Print(line); }
  // Navigates to the lane's page, unless another page waits for a person.
  void Go();
  // Whether the page is at a shop's login or verification page: true while it waits there
  // for a person (or has just failed or been opened again), false when the page goes on as
  // usual.
  bool WatchForWall();
  // Removes the lane's handlers from the view's host and observer; idempotent.
  void LeaveView();
  // Whether the run asks for the main video.
  bool VideoAsked() const;
  // The page has started no request and has none pending for the quiet time since its load
  // and its last data answer.
  bool Quiet() const;
  // Whether a usable script result can be taken now (see BatchCollector).
  bool Settled(const std::string& json) const;
  // Checks the page again once the quiet time since the last request started has passed.
  void ScheduleQuietCheck();
  // The wait for the page to settle ran out: the capture goes ahead, the main video counted
  // as failed when it was asked for and not found.
  void SettleBoundReached(std::uint64_t generation);
  // The shop's script has not answered within its bound: the page ends as failed.
  void FailUnanswered();
  // The product command in flight no longer counts; its busy flag is cleared.
  void ForgetCommand();
  void ScheduleCheck();
  void ScheduleTick(std::uint64_t generation);
  bool PastDeadline() const;
  void Tick(std::uint64_t generation);
  void Check(std::uint64_t generation);
  void RunCommand(std::uint64_t generation);
  // The lane as a call that may run after the run has ended finds it: Get() is null then.
  struct LaneRef {
    std::weak_ptr<BatchCollector*> run;
    std::size_t number;
    CollectLane* Get() const;
  };
  LaneRef Ref() const { return {owner_.self_, number_}; }
  // A command's `wanted` check: true while the lane (if the run still exists) is still on
  // the command, as `stillOn` tells.
  std::function<bool()> Wanted(std::function<bool(const CollectLane&)> stillOn) const;
  void WatchProduct(std::uint64_t generation);
  void WorkerEnded();
  void EndAfterQrAnswer();
  void Refuse(const std::string& reason);
  void EndLater();
  void End();

  BatchCollector& owner_;
  const std::size_t number_;
  CollectLanePorts ports_;
  ConsoleProgress progress_{*this};
  std::vector<BrowserHost::HandlerId> handlers_;
  bool gone_ = false;

  std::uint64_t generation_ = 0;  // one per step; stale timers and answers are ignored
  std::chrono::steady_clock::time_point pageStart_;
  bool navigationStarted_ = false;
  bool loaded_ = false;
  bool checking_ = false;
  bool checkAgain_ = false;
  bool checkScheduled_ = false;
  bool workerStarted_ = false;
  bool workerRunning_ = false;
  bool abandoned_ = false;
  std::chrono::steady_clock::time_point scriptStart_;   // of the readiness script in flight
  std::chrono::steady_clock::time_point commandStart_;  // of the page's command
  // The first usable script result of the page, and the last request started after its load
  // or data answer injected (the page still working).
  std::optional<std::chrono::steady_clock::time_point> firstUsable_;
  std::optional<std::chrono::steady_clock::time_point> lastActivity_;
  std::size_t pendingSeen_ = 0;  // the host's pending requests at its last activity event
  std::uint64_t commands_ = 0;   // product commands run by the lane
  std::uint64_t command_ = 0;    // the one whose job the page takes; 0: none
  std::uint64_t workers_ = 0;    // download workers started by the lane
  std::chrono::steady_clock::time_point workerEnd_;
  // The QR script requests of the download whose answer has not come yet.
  std::shared_ptr<QrSteps> qrSteps_;
  // At a login or verification page: waiting for a person until the deadline, which holds
  // for the page's whole wait, also when it is opened again; held: not opened while another
  // page waits.
  bool waitingForPerson_ = false;
  bool heldForPerson_ = false;
  std::optional<std::chrono::steady_clock::time_point> personDeadline_;
  std::string folder_;
  std::shared_ptr<std::atomic<bool>> stopFlag_;
  std::size_t ended_ = 0;

  // Guarded by the collector's mutex: read by the workers' messages and progress.
  std::optional<std::size_t> page_;
  std::string address_;
  bool commandRan_ = false;
  bool downloading_ = false;
  bool completedMessage_ = false;
  std::string lastMessage_;
};

}  // namespace trawlbox
