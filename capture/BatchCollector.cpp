/*
 * Hands the run's addresses out to lanes one at a time and skips those already archived. It
 * refuses a capture whose folder an earlier page of the run wrote into, records each ended page in
 * the archive and report, and prints a summary once nothing is left to do. Feed, PageEnded and
 * PersonWaitEnded continue through ports_.schedule, so the next step runs from the main loop
 * rather than inside the caller's call. The destructor sets self_ to null, so a scheduled call
 * whose collector has gone does nothing. outcomes_ holds one entry per address in the same order,
 * and next_ only grows.
 */
#include "capture/BatchCollector.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "capture/CollectLane.h"
#include "capture/ProductRecord.h"

namespace trawlbox {
namespace {

// Counts regular files below the folder, subfolders included. An error while iterating stops the
// count where it was, and a missing folder gives 0.
int CountFiles(const std::string& folder) {
  std::error_code error;
  int count = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error)) ++count;
  }
  return count;
}

// One decimal place, e.g. 12.3, for the seconds and the pages per minute of the summary.
std::string FormatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// A folder's path with ".", "..", repeated separators and links resolved, so that two
// spellings of one folder compare equal.
std::string PlainFolderPath(const std::string& folder) {
  std::error_code error;
  // weakly_canonical resolves the part of the path that exists and keeps the rest. When even that
  // fails, only the spelling is normalised, so links are then left as they are.
  std::filesystem::path plain = std::filesystem::weakly_canonical(folder, error);
  if (error) plain = std::filesystem::path(folder).lexically_normal();
  std::string text = plain.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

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
  // An address's index in options_.addresses also indexes outcomes_; a duplicate address gets an
  // entry of its own.
  for (const std::string& address : options_.addresses) {
    PageOutcome outcome;
    outcome.address = address;
    outcomes_.push_back(std::move(outcome));
  }
}

BatchCollector::~BatchCollector() { *self_ = nullptr; }

void BatchCollector::AddLane(CollectLanePorts lane) {
  lanes_.push_back(std::make_unique<CollectLane>(*this, lanes_.size(), std::move(lane)));
}

void BatchCollector::Start() {
  started_ = true;
  startTime_ = Now();
  // Each lane is offered its first page. FinishIfIdle can then end a run at once, when it has no
  // addresses or when every address was skipped in this turn.
  for (auto& lane : lanes_) Feed(*lane);
  FinishIfIdle();
}

void BatchCollector::Feed(CollectLane& lane) {
  // Nothing is handed out after a stop, to a gone or busy lane, or while any lane waits for a
  // person.
  if (stopStatus_ || lane.Gone() || lane.Busy() || WaitingForPerson()) return;
  const auto turnStart = Now();
  std::size_t skipped = 0;
  while (next_ < options_.addresses.size()) {
    // A turn skips at most kSkipsPerTurn archived addresses. It also ends once kSkipTurn has
    // passed after at least one skip.
    if (skipped == kSkipsPerTurn || (skipped > 0 && Now() - turnStart >= kSkipTurn)) {
      // The rest from the main loop, which answers a stop or a window closed meanwhile.
      SyncSkipLines();
      // The weak pointer fails to lock, or locks to null, once the collector is destroyed. The
      // lane is captured by reference and is owned through lanes_.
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
    // A product run looks the address up among product addresses, a comment run among comment
    // pages. Without an archive, nothing is skipped here.
    const bool archived = records_.archive && (options_.kind == CollectKind::Product
                                                   ? records_.archive->HasProductAddress(address)
                                                   : records_.archive->HasCommentPage(address));
    if (!archived) {
      SyncSkipLines();
      lane.Open(index);
      return;
    }
    Print(address + ": already in the archive; skipped");
    outcomes_[index].skipped = true;
    // Recorded with LineSync::Later; SyncSkipLines, called on every way out of Feed, writes the
    // turn's skip lines down together.
    Record(outcomes_[index], AppendFile::LineSync::Later);
    ++skipped;
  }
  SyncSkipLines();
}

void BatchCollector::SyncSkipLines() {
  if (records_.report && !records_.report->Sync()) {
    Print("trawlbox: could not write the report " + records_.report->Path() + " to the disk");
    recordFailed_ = true;
  }
}

Admission BatchCollector::Admit(std::size_t page, const CaptureOutcome& outcome) {
  const std::string& address = options_.addresses[page];
  // A product already archived under its shop and id is refused even when its address is new, e.g.
  // a second address for the same product.
  if (records_.archive && records_.archive->HasProduct(outcome.shop, outcome.productId)) {
    const std::string key = CollectArchive::ProductKey(outcome.shop, outcome.productId);
    Print(address + ": " + key + " is already in the archive; skipped");
    return Admission{RefusalCode::Archived, Message{key + " is already in the archive", ""}};
  }
  const std::string folder = PlainFolderPath(outcome.folder);
  // Folders are compared in plain form, so dir/a and dir/./a/ count as one. The same page admitted
  // again keeps its claim, and emplace leaves the entry unchanged.
  if (const auto it = writtenFolders_.find(folder);
      it != writtenFolders_.end() && it->second != page) {
    const std::string reason = "not captured: its folder " + outcome.folder +
                               " was already written by " + options_.addresses[it->second] +
                               " in this run; a subfolder rule with {id} (such as "
                               "--subfolder-rule={id}_{title}) gives each product its own folder";
    Print(address + ": " + reason);
    return Admission{RefusalCode::FolderTaken, Message{reason, ""}};
  }
  writtenFolders_.emplace(folder, page);
  return {};
}

void BatchCollector::PageEnded(CollectLane& lane, std::size_t page, const PageOutcome& ended) {
  PageOutcome& outcome = outcomes_[page];
  outcome = ended;
  // An archived refusal counts as skipped, which also keeps it out of the file count below.
  if (outcome.capture.refusal == RefusalCode::Archived) {
    outcome.skipped = true;
  } else if (outcome.capture.refusal == RefusalCode::FolderTaken) {
    outcome.capture.folder.clear();  // the files there are the earlier page's
  }
  if (!outcome.skipped && !outcome.capture.folder.empty()) {
    outcome.filesWritten = CountFiles(outcome.capture.folder);
  }
  // After a stop, only captured pages are recorded, so a page stopped before capture reaches
  // neither the archive nor the report.
  if (!stopStatus_ || outcome.Captured()) Record(outcome);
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
  // Only a captured page without failed items enters the archive, so a page with one is not
  // skipped by a later run using the same archive.
  if (records_.archive && outcome.Captured() && outcome.capture.failedItems.empty()) {
    const bool added = options_.kind == CollectKind::Product
                           ? records_.archive->AddProduct(
                                 outcome.capture.shop, outcome.capture.productId, outcome.address)
                           : records_.archive->AddCommentPage(outcome.address);
    if (!added) {
      Print(outcome.address + ": could not be added to the archive " + records_.archive->Path());
      recordFailed_ = true;
    }
  }
  if (records_.report && !records_.report->Add(outcome, sync)) {
    Print(outcome.address + ": could not be added to the report " + records_.report->Path());
    recordFailed_ = true;
  }
}

bool BatchCollector::WaitingForPerson() const {
  return std::any_of(lanes_.begin(), lanes_.end(),
                     [](const auto& lane) { return lane->WaitingForPerson(); });
}

void BatchCollector::PersonWaitEnded(CollectLane& ended, bool left) {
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
    // If another lane still waits, or a stop came meanwhile, the lanes stay held. Otherwise every
    // lane is released before any is fed.
    if (collector.WaitingForPerson() || collector.stopStatus_) return;
    for (auto& lane : collector.lanes_) lane->Release();
    for (auto& lane : collector.lanes_) collector.Feed(*lane);
    collector.FinishIfIdle();
  });
}

void BatchCollector::LaneGone(std::size_t lane) {
  lanes_.at(lane)->MarkGone();
  FinishIfIdle();
}

void BatchCollector::Stop(int exitStatus) {
  // A stop after the run finished, or a second stop, changes nothing; the first status is kept.
  if (stopStatus_ || finished_) return;
  stopStatus_ = exitStatus;
  Print("trawlbox: stopping; captures in progress end after their current item");
  for (auto& lane : lanes_) lane->Stop();
  FinishIfIdle();
}

void BatchCollector::FinishIfIdle() {
  if (!started_ || finished_) return;
  for (const auto& lane : lanes_) {
    if (lane->Busy()) return;
  }
  // With no lanes this is false, so such a run finishes only on a stop or when it has no
  // addresses.
  const bool allLanesGone =
      !lanes_.empty() &&
      std::all_of(lanes_.begin(), lanes_.end(), [](const auto& lane) { return lane->Gone(); });
  // Being idle is not enough: the run ends only when it was stopped, every address was handed out,
  // or every lane is gone.
  if (!stopStatus_ && next_ < options_.addresses.size() && !allLanesGone) return;
  finished_ = true;
  PrintSummary();
}

void BatchCollector::PrintSummary() {
  bool allDone = !recordFailed_;
  int ended = 0;
  Print("Summary:");
  for (std::size_t i = 0; i < outcomes_.size(); ++i) {
    const PageOutcome& outcome = outcomes_[i];
    // Addresses at or past next_ were never handed out. They make the run not done and appear only
    // in the count below.
    if (i >= next_) {
      allDone = false;
      continue;
    }
    Print("  " + outcome.address);
    if (outcome.skipped) {
      ++ended;
      Print("    skipped: already in the archive");
      continue;
    }
    // A page ended by the stop is not counted among the ended pages.
    if (outcome.capture.kind == OutcomeKind::Stopped) {
      allDone = false;
      Print("    stopped: not captured");
      continue;
    }
    ++ended;
    if (outcome.Captured()) {
      if (!outcome.capture.folder.empty()) {
        Print("    folder: " + outcome.capture.folder);
        Print("    files written: " + std::to_string(outcome.filesWritten));
      }
      Print("    failed items: " + std::to_string(outcome.capture.failedItems.size()));
      if (!outcome.capture.failedItems.empty()) allDone = false;
    } else {
      Print("    refused: " + OneLine(outcome.Refusal()));
      allDone = false;
    }
  }
  if (next_ < outcomes_.size()) {
    Print("  " + std::to_string(outcomes_.size() - next_) + " more pages not started");
  }
  const double seconds = std::chrono::duration<double>(Now() - startTime_).count();
  Print("  " + std::to_string(ended) + " pages in " + FormatNumber(seconds) +
        " s: " + FormatNumber(seconds > 0 ? ended * 60.0 / seconds : 0) + " pages per minute");
  // A stop status wins. Otherwise the status is 0 only when every address was handed out and was
  // captured without failed items or skipped, and no record failed.
  ports_.finish(stopStatus_ ? *stopStatus_ : allDone ? 0 : 1);
}

}  // namespace trawlbox
