#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/MessageBox.h"
#include "base/TextUnits.h"
#include "capture/BrowserHost.h"
#include "capture/CollectArchive.h"
#include "capture/CollectOptions.h"
#include "capture/CollectReport.h"
#include "capture/DownloadWorker.h"
#include "capture/PageDelay.h"
#include "capture/PageOutcome.h"
#include "capture/ResponseObserver.h"
#include "capture/ScriptTable.h"
#include "settings/DownloadSettings.h"

namespace trawlbox {

class CollectLane;

// One browser view the run captures pages in (a window of its own). The referenced objects
// outlive the lane, or the lane is told they are gone (BatchCollector::LaneGone).
struct CollectLanePorts {
  BrowserHost& browser;
  // Re-creates the shops' data answers in the view's pages; may be null.
  ResponseObserver* observer = nullptr;
  // The view's settings panel: the run's options are put into it before the first capture.
  DownloadSettingControls& panel;
  // The same command path as the panel's buttons. The product command ends when the busy
  // flag is clear again with no capture started, or when its capture has ended; it carries
  // `command` into its job (CaptureJob::command), so a late job of a command given up on is
  // told apart. The comment command calls `done` when it has ended. Each command is given
  // `wanted`, false once the lane has given up on it: its late answer is then dropped before
  // it writes anything or touches the busy flag.
  std::function<void(std::uint64_t command, std::function<bool()> wanted)> collectProduct;
  std::function<void(std::function<bool()> wanted, std::function<void()> done)> collectComments;
  // The view's own capture busy flag.
  std::shared_ptr<std::atomic<bool>> busy;
  // Brings the view's window to the front, for a person to act in; may be empty.
  std::function<void()> raise;
};

// What the whole run works through.
struct BatchCollectorPorts {
  // Runs `call` on the main thread after `milliseconds`.
  std::function<void(int milliseconds, std::function<void()> call)> schedule;
  // One line of output (standard error); called from any thread, one whole line at a time.
  std::function<void(const std::string& line)> print;
  // The run is over; the process should end with this status.
  std::function<void(int exitStatus)> finish;
  // The clock of the waits and of the seconds reported; empty: the steady clock.
  std::function<std::chrono::steady_clock::time_point()> now;
  // Runs the download worker for `job` on a thread of its own, with these messages and
  // progress; `ended` is then called on the main thread once the worker has returned.
  // False when the thread could not be made.
  std::function<bool(CaptureJob job, MessageBoxHost& messages, ProgressSink& progress,
                     std::function<void()> ended)>
      startWorker;
};

// Where a finished page is written down: both optional.
struct CollectRecords {
  std::optional<CollectArchive> archive;
  std::optional<CollectReport> report;
};

// Captures a list of pages unattended, up to one page at a time in each lane (browser view,
// see CollectLane). For each address a free lane navigates, waits until the page is ready or
// the time-out passes, runs the collect command exactly as the button does, and waits until
// the capture has ended before it takes the next address. No two pages of a run write into the
// same folder: a page whose folder an earlier page of the run wrote into is not captured (its
// files would overwrite or mix with the earlier page's) and fails with a line naming that page.
//
// Ready: the page has loaded and the shop's script gives a usable result (looking again when
// the load ends, when a data answer was injected or a playlist recorded, when a response
// arrived or a request ended, and at the latest every half second), and, in a product run
// that asks for the main video, the page has settled: the result names the main video, a
// playlist with segments was recorded, or the page has started no request and had none
// pending for 1 s since its load ended and its last data answer arrived. The wait for a page to
// settle ends at the latest 10 s after the first usable result (never past the time-out); the main
// video then counts as a failed item unless it was found.
//
// Bounds: a product or comment script that has not answered within 30 s ends its page as
// failed, and the run goes on. A page whose view goes (LaneGone) ends as failed ("the window
// was closed") once its download, told to stop, has ended.
//
// With an archive, an address or product already in it is skipped with a line and counts as
// done, and every page captured without a failed item is added to it; with a report, every
// page that ended gets its line. Every message becomes one line prefixed by the page's
// address; questions get the answer that keeps the capture going. With a delay in the
// options, a lane waits a random time in its range before each page it opens.
//
// A page that lands on a shop's login or verification page (the registry's wall pages) waits
// for a person: its window is raised, one line asks to log in or pass the check there, and no
// lane opens a new page meanwhile. Once the window's page has left the wall, every page that
// waited there is opened again and the run goes on; a page that waited longer than the
// options allow (or at all, with 0) fails with the reason. At the end it prints a
// summary per address and the pages per minute, and finishes with 0 when every page is done,
// else 1. Stop() ends the run early: running downloads stop after their current item, pages
// not yet captured are neither archived nor reported, and the run finishes with the given
// status once nothing runs any more; a command still in flight 4 s after the stop is given
// up on, so the run ends within about 5 s.
//
// Threads: everything runs on the main thread except the lanes' message and progress sinks,
// which the download workers call from their own threads.
class BatchCollector {
 public:
  BatchCollector(BatchCollectorPorts ports, CollectOptions options, const ScriptTable& scripts,
                 CollectRecords records = {});
  ~BatchCollector();
  BatchCollector(const BatchCollector&) = delete;
  BatchCollector& operator=(const BatchCollector&) = delete;

  // Adds a lane; lanes are numbered from 0 in the order they were added. Before Start().
  void AddLane(CollectLanePorts lane);
  std::size_t LaneCount() const { return lanes_.size(); }
  // Where the commands of lane `lane` show their messages. Any thread.
  MessageBoxHost& Messages(std::size_t lane);

  void Start();

  // The product command of lane `lane` wants to start the download of `job`. Returns false
  // only when the worker could not be started (the command then reports it).
  bool StartCapture(std::size_t lane, CaptureJob job);

  // The lane's view is gone or about to go (its window or view was closed): the lane takes no
  // more pages and never touches its host or observer again; its page in progress ends as
  // refused, once its download (told to stop) has ended. A second call does nothing.
  void LaneGone(std::size_t lane);

  // Ends the run early with `exitStatus` (see above). A second call does nothing.
  void Stop(int exitStatus);

  const std::vector<PageOutcome>& Outcomes() const { return outcomes_; }

 private:
  // The lanes work on the collector's state (outcomes, folders, ports) directly.
  friend class CollectLane;

  void Feed(CollectLane& lane);
  void PageEnded(CollectLane& lane);
  bool Admit(CollectLane& lane, CaptureJob& job);
  void Record(const PageOutcome& outcome);
  void FinishIfIdle();
  // True while a lane's page waits for a person at a login or verification page.
  bool WaitingForPerson() const;
  // A lane's page left the wall (`left`) or stopped waiting there: the other waiting pages
  // are opened again when it left, and once none waits, held and idle lanes go on.
  void PersonWaitEnded(CollectLane& lane, bool left);
  void PrintSummary();
  // Page text is in most lines: it reaches the output without control characters.
  void Print(const std::string& text) { ports_.print(PrintableText(text)); }
  std::chrono::steady_clock::time_point Now() const {
    return ports_.now ? ports_.now() : std::chrono::steady_clock::now();
  }

  BatchCollectorPorts ports_;
  CollectOptions options_;
  const ScriptTable& scripts_;
  CollectRecords records_;
  PageDelay pageDelay_;
  std::vector<std::unique_ptr<CollectLane>> lanes_;
  std::shared_ptr<BatchCollector*> self_;

  std::size_t next_ = 0;  // the next address to hand out
  // Every folder a page of the run has written into (its path made plain), with that page.
  std::map<std::string, std::size_t> writtenFolders_;
  bool started_ = false;
  bool finished_ = false;
  std::optional<int> stopStatus_;
  bool recordFailed_ = false;
  std::chrono::steady_clock::time_point startTime_;

  // Guards the outcomes against the workers' message and progress calls.
  std::mutex mutex_;
  std::vector<PageOutcome> outcomes_;
};

}  // namespace trawlbox
