// An unattended run: its list of pages spread over its lanes, and its totals.
#include "capture/collect/BatchCollector.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "capture/ProductRecord.h"
#include "capture/collect/CollectLane.h"

namespace trawlbox {
namespace {

// Counts the regular files anywhere under `folder`. Iteration stops at the first error with the
// count reached so far, so a folder that is missing or cannot be opened counts 0.
int CountFiles(const std::string& folder) {
  std::error_code error;
  int count = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error)) ++count;
  }
  return count;
}

// One decimal place, as printf rounds it: 2.345 gives "2.3", 60 gives "60.0".
std::string FormatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// A folder's path with ".", "..", repeated separators and links resolved, so that two
// spellings of one folder compare equal.
std::string PlainFolderPath(const std::string& folder) {
  std::error_code error;
  std::filesystem::path plain = std::filesystem::weakly_canonical(folder, error);
  // When the folder cannot be resolved on the disk, only the spelling is tidied: "/out//a/./b"
  // becomes "/out/a/b".
  if (error) plain = std::filesystem::path(folder).lexically_normal();
  // Trailing separators are dropped so "/out/a/" and "/out/a" are one key; the size check keeps
  // the root "/" as it is.
  std::string text = plain.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

// `self_` is a shared cell pointing at this collector; every callback given to `ports_.schedule`
// holds only a weak pointer to it, so a callback that fires after destruction finds it expired or
// null and does nothing.
BatchCollector::BatchCollector(BatchCollectorPorts ports, CollectOptions options,
                               CaptureOptions capture, const ScriptTable& scripts,
                               CollectRecords records)
    : ports_(std::move(ports)),
      options_(std::move(options)),
      capture_(std::move(capture)),
      scripts_(scripts),
      records_(std::move(records)),
      pageDelay_(options_.delay),
      self_(std::make_shared<BatchCollector*>(this)) {
  // One outcome per address in list order, so a page's number is its index in both
  // `options_.addresses` and `outcomes_`, and the count line's total is the list's length.
  for (const std::string& address : options_.addresses) {
    PageOutcome outcome;
    outcome.address = address;
    outcomes_.push_back(std::move(outcome));
  }
}

// Empties the shared cell first, so a callback that locks it during destruction sees null.
BatchCollector::~BatchCollector() { *self_ = nullptr; }

void BatchCollector::AddLane(CollectLanePorts lane) {
  // A lane's number is its position in `lanes_`; LaneGone looks it up by that number.
  lanes_.push_back(std::make_unique<CollectLane>(*this, lanes_.size(), std::move(lane)));
}

// `started_` must be set before the lanes are fed, or FinishIfIdle would do nothing; the closing
// FinishIfIdle ends at once a run whose list is empty or whose lanes found every page in the
// archive.
void BatchCollector::Start() {
  started_ = true;
  startTime_ = Now();
  UpdateStatus();
  if (ports_.status) RefreshStatusLater();
  for (auto& lane : lanes_) Feed(*lane);
  FinishIfIdle();
}

void BatchCollector::Feed(CollectLane& lane) {
  // No lane takes a new page while any lane waits for a person; PersonWaitEnded feeds them all
  // again once the wait is over.
  if (stopStatus_ || lane.Gone() || lane.Busy() || WaitingForPerson()) return;
  const auto turnStart = Now();
  std::size_t skipped = 0;
  while (next_ < options_.addresses.size()) {
    // `skipped > 0` lets each turn skip at least one address before the time check can end it.
    // After kSkipsPerTurn archived addresses, or kSkipTurn spent skipping, the turn yields.
    if (skipped == kSkipsPerTurn || (skipped > 0 && Now() - turnStart >= kSkipTurn)) {
      // The rest from the main loop, which answers a stop or a window closed meanwhile.
      SyncSkipLines();
      ports_.schedule(0, [weak = std::weak_ptr(self_), &lane] {
        const auto self = weak.lock();
        if (!self || !*self) return;
        (*self)->Feed(lane);
        (*self)->FinishIfIdle();
      });
      return;
    }
    const std::size_t index = next_++;
    const std::string& address = options_.addresses[index];
    // Product runs match the page address against the archive's product addresses, comment runs
    // against its comment pages; without an archive nothing is skipped here.
    const bool archived = records_.archive && (options_.kind == CollectKind::Product
                                                   ? records_.archive->HasProductAddress(address)
                                                   : records_.archive->HasCommentPage(address));
    if (!archived) {
      SyncSkipLines();
      lane.Open(index);
      return;
    }
    Print(LineLevel::Detail, address + ": already in the archive; skipped");
    outcomes_[index].skipped = true;
    outcomes_[index].startedAt = outcomes_[index].endedAt = WallNow();
    PrintPageLine(outcomes_[index]);
    // Skip lines go to the report Later and are flushed together by SyncSkipLines before a page
    // opens or the turn yields, instead of one disk flush per skipped address.
    Record(outcomes_[index], AppendFile::LineSync::Later);
    ++skipped;
  }
  SyncSkipLines();
}

// A failed flush marks `recordFailed_`, which makes the run's exit status 1 when it ends without a
// stop.
void BatchCollector::SyncSkipLines() {
  if (records_.report && !records_.report->Sync()) {
    Print(LineLevel::Error,
          "trawlbox: could not write the report " + records_.report->Path() + " to the disk");
    recordFailed_ = true;
  }
}

// Checked once the capture knows the shop and product id, which the page address alone does not
// show: a product reached by a new address is still refused as Archived.
Admission BatchCollector::Admit(std::size_t page, const CaptureOutcome& outcome) {
  const std::string& address = options_.addresses[page];
  if (records_.archive && records_.archive->HasProduct(outcome.shop, outcome.productId)) {
    const std::string key = CollectArchive::ProductKey(outcome.shop, outcome.productId);
    Print(LineLevel::Detail, address + ": " + key + " is already in the archive; skipped");
    return Admission{RefusalCode::Archived, Message{key + " is already in the archive", ""}};
  }
  const std::string folder = PlainFolderPath(outcome.folder);
  // A second page whose folder resolves to one another page wrote is refused. The same page asking
  // again is let through, and emplace leaves its entry as it is.
  if (const auto it = writtenFolders_.find(folder);
      it != writtenFolders_.end() && it->second != page) {
    const std::string reason = "not captured: its folder " + outcome.folder +
                               " was already written by " + options_.addresses[it->second] +
                               " in this run; a subfolder rule with {id} (such as "
                               "--subfolder-rule={id}_{title}) gives each product its own folder";
    Print(LineLevel::Detail, address + ": " + reason);
    return Admission{RefusalCode::FolderTaken, Message{reason, ""}};
  }
  writtenFolders_.emplace(folder, page);
  return {};
}

// `ended` replaces the page's whole outcome; the two refusals are then recast so the summary
// counts an archived product as skipped and no files are counted in a folder that belongs to
// another page.
void BatchCollector::PageEnded(CollectLane& lane, std::size_t page, const PageOutcome& ended) {
  PageOutcome& outcome = outcomes_[page];
  outcome = ended;
  if (outcome.capture.refusal == RefusalCode::Archived) {
    outcome.skipped = true;
  } else if (outcome.capture.refusal == RefusalCode::FolderTaken) {
    outcome.capture.folder.clear();  // the files there are the earlier page's
  }
  if (!outcome.skipped && !outcome.capture.folder.empty()) {
    outcome.filesWritten = CountFiles(outcome.capture.folder);
  }
  PrintPageLine(outcome);
  // While stopping, only captured pages are recorded; a page stopped midway leaves no archive or
  // report line, so a later run takes it again.
  if (!stopStatus_ || outcome.Captured()) Record(outcome);
  // After a stop, or on a lane that is gone, no further page is opened; FinishIfIdle then decides
  // whether the run is over.
  if (stopStatus_ || lane.Gone()) {
    FinishIfIdle();
    return;
  }
  // The next page opens from the main loop, not from inside the capture's own call.
  ports_.schedule(0, [weak = std::weak_ptr(self_), &lane] {
    const auto self = weak.lock();
    if (!self || !*self) return;
    (*self)->Feed(lane);
    (*self)->FinishIfIdle();
  });
}

void BatchCollector::Record(const PageOutcome& outcome, AppendFile::LineSync sync) {
  // Only a capture with no failed items enters the archive, so a page with failed items is not
  // skipped by the archive next time; the report takes every outcome it is given.
  if (records_.archive && outcome.Captured() && outcome.capture.failedItems.empty()) {
    const bool added = options_.kind == CollectKind::Product
                           ? records_.archive->AddProduct(
                                 outcome.capture.shop, outcome.capture.productId, outcome.address)
                           : records_.archive->AddCommentPage(outcome.address);
    if (!added) {
      Print(LineLevel::Error,
            outcome.address + ": could not be added to the archive " + records_.archive->Path());
      recordFailed_ = true;
    }
  }
  if (records_.report && !records_.report->Add(outcome, sync)) {
    Print(LineLevel::Error,
          outcome.address + ": could not be added to the report " + records_.report->Path());
    recordFailed_ = true;
  }
}

bool BatchCollector::WaitingForPerson() const {
  return std::any_of(lanes_.begin(), lanes_.end(),
                     [](const auto& lane) { return lane->WaitingForPerson(); });
}

void BatchCollector::PersonWaitEnded(CollectLane& ended, bool left) {
  // When `left` is true, every other lane is told to open its page again; the lane that ended the
  // wait is left as it is.
  if (left) {
    for (auto& lane : lanes_) {
      if (lane.get() != &ended) lane->OpenAgainAfterPerson();
    }
  }
  // From the main loop: the lane that ended the wait finishes its own step first.
  ports_.schedule(0, [weak = std::weak_ptr(self_)] {
    const auto self = weak.lock();
    if (!self || !*self) return;
    BatchCollector& collector = **self;
    // Another lane may have started a wait, or a stop may have come, before this runs; then the
    // lanes stay as they are.
    if (collector.WaitingForPerson() || collector.stopStatus_) return;
    for (auto& lane : collector.lanes_) lane->Release();
    for (auto& lane : collector.lanes_) collector.Feed(*lane);
    collector.FinishIfIdle();
  });
}

// `at` throws on a lane number that AddLane never gave.
void BatchCollector::LaneGone(std::size_t lane) {
  lanes_.at(lane)->MarkGone();
  FinishIfIdle();
}

void BatchCollector::Stop(int exitStatus) {
  // Only the first stop counts; its status becomes the exit status handed to `ports_.finish`.
  if (stopStatus_ || finished_) return;
  stopStatus_ = exitStatus;
  Print(LineLevel::Page, "trawlbox: stopping; captures in progress end after their current item");
  for (auto& lane : lanes_) lane->Stop();
  FinishIfIdle();
}

void BatchCollector::FinishIfIdle() {
  if (!started_ || finished_) return;
  for (const auto& lane : lanes_) {
    if (lane->Busy()) return;
  }
  // A run with no lanes never counts as all gone, so with addresses left it never finishes here.
  const bool allLanesGone =
      !lanes_.empty() &&
      std::all_of(lanes_.begin(), lanes_.end(), [](const auto& lane) { return lane->Gone(); });
  // The run ends only when no lane is busy and it was stopped, every address was handed out, or
  // every lane is gone.
  if (!stopStatus_ && next_ < options_.addresses.size() && !allLanesGone) return;
  finished_ = true;
  PrintSummary();
}

void BatchCollector::PrintPageLine(const PageOutcome& outcome) {
  ++ended_;
  lastEnd_ = Now();
  if (outcome.Captured()) ++captured_;
  // The count is of pages ended, in the order they end, over the whole list: the third page to end
  // of ten shows "[3/10] ".
  const std::string count =
      "[" + std::to_string(ended_) + "/" + std::to_string(outcomes_.size()) + "] ";
  if (outcome.Captured()) {
    if (!outcome.capture.folder.empty()) {
      Print(LineLevel::Detail, outcome.address + ": saved in " + outcome.capture.folder);
    }
    std::string line = count + outcome.address + ": " + std::to_string(outcome.filesWritten) +
                       (outcome.filesWritten == 1 ? " file" : " files");
    const std::size_t failed = outcome.capture.failedItems.size();
    if (failed > 0) {
      line += ", " + std::to_string(failed) + (failed == 1 ? " failed item" : " failed items");
    }
    // A capture with failed items prints at Error level so it shows at any level of detail.
    Print(failed > 0 ? LineLevel::Error : LineLevel::Page, line);
  } else if (outcome.skipped) {
    Print(LineLevel::Page, count + outcome.address + ": skipped: already in the archive");
  } else if (outcome.capture.kind == OutcomeKind::Stopped) {
    Print(LineLevel::Page, count + outcome.address + ": stopped");
  } else {
    Print(LineLevel::Error, count + outcome.address + ": failed: " + OneLine(outcome.Refusal()));
  }
  UpdateStatus();
}

// Reschedules itself every 1000 ms until the run is finished.
void BatchCollector::RefreshStatusLater() {
  // The rate and the time left move while a long page downloads.
  ports_.schedule(1000, [weak = std::weak_ptr(self_)] {
    const auto self = weak.lock();
    if (!self || !*self || (*self)->finished_) return;
    (*self)->UpdateStatus();
    (*self)->RefreshStatusLater();
  });
}

void BatchCollector::UpdateStatus() {
  if (!ports_.status) return;
  const std::size_t total = outcomes_.size();
  const double seconds = std::chrono::duration<double>(Now() - startTime_).count();
  std::string text = std::to_string(ended_) + "/" + std::to_string(total) + " pages done";
  // The rate counts captured pages only: 4 captured in 120 s gives 2.0 pages/min.
  if (seconds > 0 && ended_ > 0) {
    text += ", " + FormatNumber(captured_ * 60.0 / seconds) + " pages/min";
    // Each page left takes the time a page has taken until the last one ended, less what the
    // pages under way have had since.
    const double perPage =
        std::chrono::duration<double>(lastEnd_ - startTime_).count() / static_cast<double>(ended_);
    const double sinceLastEnd = std::chrono::duration<double>(Now() - lastEnd_).count();
    // Three pages ended by 90 s give 30 s a page; seven left take 210 s, less 10 s since the last
    // end gives 200 s, shown "3:20".
    const auto left = static_cast<long long>(
        std::max(0.0, perPage * static_cast<double>(total - ended_) - sinceLastEnd));
    if (ended_ < total) {
      char time[32];
      std::snprintf(time, sizeof time, "%lld:%02lld", left / 60, left % 60);
      text += ", about " + std::string(time) + " left";
    }
  }
  // A finished run shows an empty status.
  ports_.status(finished_ ? std::string() : text);
}

void BatchCollector::PrintSummary() {
  if (ports_.status) ports_.status({});
  // Every stopped, refused, not loaded or not started page, any page with failed items and any
  // record that could not be written makes the run not all done.
  bool allDone = !recordFailed_;
  std::size_t captured = 0, withFailedItems = 0, refused = 0, skipped = 0, notLoaded = 0,
              stopped = 0;
  std::vector<std::string> failedItems, notCaptured;
  // Only pages handed out (below `next_`) are counted by kind; the rest are counted as not
  // started.
  for (std::size_t i = 0; i < outcomes_.size() && i < next_; ++i) {
    const PageOutcome& outcome = outcomes_[i];
    if (outcome.skipped) {
      ++skipped;
    } else if (outcome.capture.kind == OutcomeKind::Stopped) {
      ++stopped;
      allDone = false;
    } else if (outcome.Captured()) {
      ++captured;
      if (!outcome.capture.failedItems.empty()) {
        ++withFailedItems;
        allDone = false;
      }
      for (const FailedItem& item : outcome.capture.failedItems) {
        std::string line = "  " + outcome.address + ": " + OneLine(item.message);
        // The reason is added only when the message does not already contain it, so it is not
        // printed twice.
        if (!item.reason.empty() && item.message.find(item.reason) == std::string::npos) {
          line += ": " + OneLine(item.reason);
        }
        failedItems.push_back(std::move(line));
      }
    } else {
      // A page not captured, skipped or stopped counts as not loaded or, for any other kind, as
      // refused.
      outcome.capture.kind == OutcomeKind::NotLoaded ? ++notLoaded : ++refused;
      allDone = false;
      notCaptured.push_back("  " + outcome.address + ": " + OneLine(outcome.Refusal()));
    }
  }
  const std::size_t notStarted = outcomes_.size() - std::min(next_, outcomes_.size());
  if (notStarted > 0) allDone = false;
  std::string totals = "Done: " + std::to_string(outcomes_.size()) +
                       " pages: " + std::to_string(captured) + " captured (" +
                       std::to_string(withFailedItems) + " with failed items), " +
                       std::to_string(refused) + " refused, " + std::to_string(skipped) +
                       " skipped by the archive, " + std::to_string(notLoaded) + " not loaded";
  if (stopped > 0) totals += ", " + std::to_string(stopped) + " stopped";
  if (notStarted > 0) totals += ", " + std::to_string(notStarted) + " not started";
  Print(LineLevel::Error, totals);
  if (!failedItems.empty()) {
    Print(LineLevel::Error, "Failed items:");
    for (const std::string& line : failedItems) Print(LineLevel::Error, line);
  }
  if (!notCaptured.empty()) {
    Print(LineLevel::Error, "Not captured:");
    for (const std::string& line : notCaptured) Print(LineLevel::Error, line);
  }
  // The rate of the pages the run captured: skipped and refused pages take almost no time
  // and would make it look faster than it is.
  const double seconds = std::chrono::duration<double>(Now() - startTime_).count();
  Print(LineLevel::Error, std::to_string(captured) + " pages captured in " + FormatNumber(seconds) +
                              " s: " + FormatNumber(seconds > 0 ? captured * 60.0 / seconds : 0) +
                              " pages per minute");
  // Exit status: the stop's status when stopped, else 0 when all was done and 1 otherwise.
  ports_.finish(stopStatus_ ? *stopStatus_ : allDone ? 0 : 1);
}

}  // namespace trawlbox
