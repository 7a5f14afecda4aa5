#include "capture/BatchCollector.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "capture/CollectLane.h"
#include "capture/ProductRecord.h"

namespace trawlbox {
namespace {

// How long after a stop a page may still wait for its command before it is given up on.
constexpr int kStopGraceMs = 4000;

// The record's product id: its text, or a number's digits.
std::string ProductIdOf(const ProductRecord& record) {
  if (record.HasText(product_field::kItemId)) return record.Text(product_field::kItemId);
  const nlohmann::json& json = record.Json();
  if (json.is_object()) {
    const auto it = json.find(product_field::kItemId);
    if (it != json.end() && it->is_number_integer()) return it->dump();
  }
  return {};
}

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
  if (error) plain = std::filesystem::path(folder).lexically_normal();
  std::string text = plain.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

BatchCollector::BatchCollector(BatchCollectorPorts ports, CollectOptions options,
                               const ScriptTable& scripts, CollectRecords records)
    : ports_(std::move(ports)),
      options_(std::move(options)),
      scripts_(scripts),
      records_(std::move(records)),
      pageDelay_(options_.delay),
      self_(std::make_shared<BatchCollector*>(this)) {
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

MessageBoxHost& BatchCollector::Messages(std::size_t lane) { return *lanes_.at(lane); }

void BatchCollector::Start() {
  started_ = true;
  startTime_ = Now();
  for (auto& lane : lanes_) lane->ApplyOptionsToPanel(options_);
  for (auto& lane : lanes_) Feed(*lane);
  FinishIfIdle();
}

void BatchCollector::Feed(CollectLane& lane) {
  if (stopStatus_ || lane.Gone() || lane.Busy() || WaitingForPerson()) return;
  while (next_ < options_.addresses.size()) {
    const std::size_t index = next_++;
    const std::string& address = options_.addresses[index];
    const bool archived = records_.archive && (options_.kind == CollectKind::Product
                                                   ? records_.archive->HasProductAddress(address)
                                                   : records_.archive->HasCommentPage(address));
    if (!archived) {
      lane.Open(index);
      return;
    }
    Print(address + ": already in the archive; skipped");
    {
      std::lock_guard lock(mutex_);
      outcomes_[index].skipped = true;
    }
    Record(outcomes_[index]);
  }
}

bool BatchCollector::StartCapture(std::size_t lane, CaptureJob job) {
  return lanes_.at(lane)->StartCapture(std::move(job));
}

bool BatchCollector::Admit(CollectLane& lane, CaptureJob& job) {
  const std::optional<std::size_t> page = lane.Page();
  if (!page) {
    job.busyFlag->store(false);
    return true;
  }
  const std::string& address = options_.addresses[*page];
  const std::string productId = ProductIdOf(job.record);
  {
    std::lock_guard lock(mutex_);
    PageOutcome& outcome = outcomes_[*page];
    outcome.shop = job.site;
    outcome.productId = productId;
    outcome.title = job.record.Text(product_field::kTitle);
    outcome.folder = job.folder;
  }
  lane.MarkCaptureHandled();
  if (stopStatus_) {
    job.busyFlag->store(false);
    lane.Abandon();
    return true;
  }
  if (records_.archive && records_.archive->HasProduct(job.site, productId)) {
    Print(address + ": " + CollectArchive::ProductKey(job.site, productId) +
          " is already in the archive; skipped");
    {
      std::lock_guard lock(mutex_);
      outcomes_[*page].skipped = true;
    }
    lane.EndWithoutDownload(job);
    return true;
  }
  const std::string folder = PlainFolderPath(job.folder);
  if (const auto it = writtenFolders_.find(folder);
      it != writtenFolders_.end() && it->second != *page) {
    const std::string reason = "not captured: its folder " + job.folder +
                               " was already written by " + options_.addresses[it->second] +
                               " in this run; a subfolder rule with {id} (such as "
                               "--subfolder-rule={id}_{title}) gives each product its own folder";
    Print(address + ": " + reason);
    {
      std::lock_guard lock(mutex_);
      outcomes_[*page].refusal = reason;
      outcomes_[*page].folder.clear();  // the files there are the earlier page's
    }
    lane.EndWithoutDownload(job);
    return true;
  }
  if (!lane.StartWorker(job)) return false;
  writtenFolders_.emplace(folder, *page);
  return true;
}

void BatchCollector::PageEnded(CollectLane& lane) {
  const std::size_t index = lane.EndedPage();
  const PageOutcome& outcome = outcomes_[index];
  if (!stopStatus_ || outcome.captured) Record(outcome);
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

void BatchCollector::Record(const PageOutcome& outcome) {
  if (records_.archive && outcome.captured && outcome.failedItems.empty() && !outcome.skipped) {
    const bool added =
        options_.kind == CollectKind::Product
            ? records_.archive->AddProduct(outcome.shop, outcome.productId, outcome.address)
            : records_.archive->AddCommentPage(outcome.address);
    if (!added) {
      Print(outcome.address + ": could not be added to the archive " + records_.archive->Path());
      recordFailed_ = true;
    }
  }
  if (records_.report && !records_.report->Add(outcome)) {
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
  if (stopStatus_ || finished_) return;
  stopStatus_ = exitStatus;
  Print("trawlbox: stopping; captures in progress end after their current item");
  for (auto& lane : lanes_) lane->Stop();
  // Downloads stop within a second; a script that does not answer is not waited for long.
  ports_.schedule(kStopGraceMs, [weak = std::weak_ptr(self_)] {
    const auto self = weak.lock();
    if (!self || !*self || (*self)->finished_) return;
    for (auto& lane : (*self)->lanes_) lane->StopNow();
  });
  FinishIfIdle();
}

void BatchCollector::FinishIfIdle() {
  if (!started_ || finished_) return;
  for (const auto& lane : lanes_) {
    if (lane->Busy()) return;
  }
  const bool allLanesGone =
      !lanes_.empty() &&
      std::all_of(lanes_.begin(), lanes_.end(), [](const auto& lane) { return lane->Gone(); });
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
    if (outcome.refusal == kStoppedRefusal) {
      allDone = false;
      Print("    stopped: not captured");
      continue;
    }
    ++ended;
    if (outcome.captured) {
      if (!outcome.folder.empty()) {
        Print("    folder: " + outcome.folder);
        Print("    files written: " + std::to_string(outcome.filesWritten));
      }
      Print("    failed items: " + std::to_string(outcome.failedItems.size()));
      if (!outcome.failedItems.empty()) allDone = false;
    } else {
      Print("    refused: " + OneLine(outcome.refusal));
      allDone = false;
    }
  }
  if (next_ < outcomes_.size()) {
    Print("  " + std::to_string(outcomes_.size() - next_) + " more pages not started");
  }
  const double seconds = std::chrono::duration<double>(Now() - startTime_).count();
  Print("  " + std::to_string(ended) + " pages in " + FormatNumber(seconds) +
        " s: " + FormatNumber(seconds > 0 ? ended * 60.0 / seconds : 0) + " pages per minute");
  ports_.finish(stopStatus_ ? *stopStatus_ : allDone ? 0 : 1);
}

}  // namespace trawlbox
