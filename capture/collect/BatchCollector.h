// An unattended run: its list of pages spread over its lanes, and its totals.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/TextUnits.h"
#include "capture/collect/CollectArchive.h"
#include "capture/collect/CollectLane.h"
#include "capture/collect/CollectOptions.h"
#include "capture/collect/CollectReport.h"
#include "capture/collect/PageDelay.h"
#include "capture/collect/PageOutcome.h"
#include "capture/shops/ScriptTable.h"
#include "settings/DownloadSettings.h"

namespace trawlbox {

// What the whole run works through.
struct BatchCollectorPorts {
  // Runs `call` on the main thread after `milliseconds`.
  std::function<void(int milliseconds, std::function<void()> call)> schedule;
  // One line of output (standard error) of its level; called from any thread, one whole line
  // at a time.
  std::function<void(LineLevel level, const std::string& line)> print;
  // The status line (pages done, rate, time left); may be empty.
  std::function<void(const std::string& text)> status;
  // The run is over; the process should end with this status.
  std::function<void(int exitStatus)> finish;
  // The clock of the waits and of the seconds reported; empty: the steady clock.
  std::function<std::chrono::steady_clock::time_point()> now;
  // The wall clock of the records' times; empty: the system clock.
  std::function<std::chrono::system_clock::time_point()> wallNow;
};

// Where a finished page is written down: both optional.
struct CollectRecords {
  std::optional<CollectArchive> archive;
  std::optional<CollectReport> report;
};

// Captures a list of pages unattended, up to one page at a time in each lane (browser view,
// see CollectLane). For each address a free lane navigates, waits until the page is ready or
// the time-out passes, asks the view's capture engine for the page with the run's save
// settings and categories (`capture`), and waits until the capture has ended before it takes
// the next address. An address no shop takes is refused at once; a page whose load failed
// ends "not loaded". No two pages of a run write into the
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
// unanswered, and the run goes on. A page whose view goes (LaneGone) ends as failed ("the window
// was closed") once its download, told to stop, has ended.
//
// With an archive, an address or product already in it is skipped with a line and counts as
// done, and every page captured without a failed item is added to it; with a report, every
// page that ended gets its line. Skipping goes on from the main loop every few milliseconds
// (a long archived list is never skipped in one turn, so a stop is answered meanwhile), and
// the report's lines of skipped addresses reach the disk together at the end of each turn (a
// power loss may lose some; a run started again skips and reports those addresses again). Every
// message becomes one line prefixed by the page's address; questions get the answer that keeps the
// capture going. With a delay in the options, a lane waits a random time in its range before each
// page it opens.
//
// A page that lands on a shop's login or verification page (the registry's wall pages) waits
// for a person: its window is raised, one line asks to log in or pass the check there, and no
// lane opens a new page meanwhile. Once the window's page has left the wall, every page that
// waited there is opened again and the run goes on; a page that waited longer than the
// options allow (or at all, with 0) fails with the reason. At the end it prints a
// summary per address and the pages per minute, and finishes with 0 when every page is done,
// else 1. Stop() ends the run early: running downloads stop after their current item, pages
// not yet captured are neither archived nor reported, and the run finishes with the given
// status once nothing runs any more; a script is no longer waited for, so the run ends within
// about a second (a QR step's answer within 5 s).
//
// Main thread only.
class BatchCollector final : public CollectRun {
 public:
  BatchCollector(BatchCollectorPorts ports, CollectOptions options, CaptureOptions capture,
                 const ScriptTable& scripts, CollectRecords records = {});
  ~BatchCollector();
  BatchCollector(const BatchCollector&) = delete;
  BatchCollector& operator=(const BatchCollector&) = delete;

  // Adds a lane; lanes are numbered from 0 in the order they were added. Before Start().
  void AddLane(CollectLanePorts lane);
  std::size_t LaneCount() const { return lanes_.size(); }

  void Start();

  // The lane's view is gone or about to go (its window or view was closed): the lane takes no
  // more pages and never touches its host or observer again; its page in progress ends as
  // refused, once its download (told to stop) has ended. A second call does nothing.
  void LaneGone(std::size_t lane);

  // Ends the run early with `exitStatus` (see above). A second call does nothing.
  void Stop(int exitStatus);

  const std::vector<PageOutcome>& Outcomes() const { return outcomes_; }

 private:
  // What the lanes ask of the run.
  const CollectOptions& Options() const override { return options_; }
  const CaptureOptions& Capture() const override { return capture_; }
  const ScriptTable& Scripts() const override { return scripts_; }
  std::chrono::steady_clock::time_point Now() const override {
    return ports_.now ? ports_.now() : std::chrono::steady_clock::now();
  }
  void Schedule(int milliseconds, std::function<void()> call) override {
    ports_.schedule(milliseconds, std::move(call));
  }
  std::chrono::system_clock::time_point WallNow() const override {
    return ports_.wallNow ? ports_.wallNow() : std::chrono::system_clock::now();
  }
  // Page text is in most lines: it reaches the output without control characters.
  void Print(LineLevel level, const std::string& text) override {
    ports_.print(level, PrintableText(text));
  }
  std::chrono::milliseconds NextPause() override { return pageDelay_.Next(); }
  bool WaitingForPerson() const override;
  // A lane's page left the wall (`left`) or stopped waiting there: the other waiting pages
  // are opened again when it left, and once none waits, held and idle lanes go on.
  void PersonWaitEnded(CollectLane& lane, bool left) override;
  Admission Admit(std::size_t page, const CaptureOutcome& outcome) override;
  void PageEnded(CollectLane& lane, std::size_t page, const PageOutcome& outcome) override;

  // Hands the lane the next address that is not archived, skipping archived ones for at most
  // kSkipTurn or kSkipsPerTurn of them, then goes on from the main loop.
  void Feed(CollectLane& lane);
  void Record(const PageOutcome& outcome, AppendFile::LineSync sync = AppendFile::LineSync::Now);
  void SyncSkipLines();
  void FinishIfIdle();
  // The page's line as it ends ("[k/N] address: 11 files") and the status line.
  void PrintPageLine(const PageOutcome& outcome);
  void UpdateStatus();
  void RefreshStatusLater();
  void PrintSummary();

  static constexpr std::chrono::milliseconds kSkipTurn{4};
  static constexpr std::size_t kSkipsPerTurn = 256;

  BatchCollectorPorts ports_;
  CollectOptions options_;
  CaptureOptions capture_;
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
  std::vector<PageOutcome> outcomes_;
  std::size_t ended_ = 0;                          // pages ended (skipped ones included)
  std::size_t captured_ = 0;                       // pages captured (their capture ran to its end)
  std::chrono::steady_clock::time_point lastEnd_;  // when the last page ended
};

}  // namespace trawlbox
