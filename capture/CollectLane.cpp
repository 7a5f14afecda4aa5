#include "capture/CollectLane.h"

#include <filesystem>
#include <mutex>

#include "base/TemporaryFiles.h"
#include "capture/CommentCapture.h"
#include "capture/ShopSite.h"

namespace trawlbox {
namespace {

// The readiness check runs when the page's load ends, when a data answer was injected and
// when a response arrived; this is only the fallback for pages that change without either.
constexpr int kFallbackCheckMs = 500;
// The product command's refusals clear the busy flag right after their message; this is
// the fallback for a command that ends without one.
constexpr int kBusyPollMs = 200;

int CountFiles(const std::string& folder) {
  std::error_code error;
  int count = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error)) ++count;
  }
  return count;
}

}  // namespace

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

template <typename F>
void CollectLane::Later(int milliseconds, std::uint64_t generation, F call) {
  owner_.ports_.schedule(milliseconds,
                         [weak = std::weak_ptr(owner_.self_), number = number_, generation, call] {
                           const auto self = weak.lock();
                           if (!self || !*self) return;
                           CollectLane& lane = *(*self)->lanes_[number];
                           if (lane.generation_ == generation) call(lane);
                         });
}

CollectLane::CollectLane(BatchCollector& owner, std::size_t number, CollectLanePorts ports)
    : owner_(owner), number_(number), ports_(std::move(ports)) {
  // Only the end of a load that started after the lane's own navigation counts: the end
  // of an earlier one must not make the lane read the previous page.
  handlers_.push_back(ports_.browser.AddNavigationStartedHandler([this] {
    if (page_) navigationStarted_ = true;
  }));
  handlers_.push_back(ports_.browser.AddNavigationCompletedHandler([this](bool) {
    if (!page_ || !navigationStarted_) return;
    loaded_ = true;
    Check(generation_);
  }));
  handlers_.push_back(ports_.browser.AddResponseHandler([this](BrowserResponse&) {
    if (page_ && loaded_) ScheduleCheck();
  }));
  if (ports_.observer) {
    ports_.observer->SetAnswerInjectedHandler([this] {
      if (page_) ScheduleCheck();
    });
  }
}

CollectLane::~CollectLane() {
  if (gone_) return;
  for (const BrowserHost::HandlerId id : handlers_) ports_.browser.RemoveHandler(id);
  if (ports_.observer) ports_.observer->SetAnswerInjectedHandler(nullptr);
}

void CollectLane::ApplyOptionsToPanel(const CollectOptions& options) {
  DownloadSettingControls& panel = ports_.panel;
  if (options.saveLocation) panel.SetSaveLocationText(*options.saveLocation);
  if (options.subfolderRule) {
    panel.SetSubfolderChecked(!options.subfolderRule->empty());
    if (!options.subfolderRule->empty()) panel.SetRuleText(*options.subfolderRule);
  }
  if (options.categories) {
    for (int i = 0; i < kCategoryCount; ++i) {
      panel.SetCategoryChecked(i, (*options.categories)[static_cast<std::size_t>(i)]);
    }
  }
}

// Starts on page `index` of the list.
void CollectLane::Open(std::size_t index) {
  const std::string address = owner_.options_.addresses[index];
  {
    std::lock_guard lock(owner_.mutex_);
    page_ = index;
    address_ = address;
    downloading_ = false;
    completedMessage_ = false;
    lastMessage_.clear();
  }
  ++generation_;
  navigationStarted_ = false;
  loaded_ = false;
  commandRan_ = false;
  checking_ = false;
  checkAgain_ = false;
  checkScheduled_ = false;
  workerStarted_ = false;
  abandoned_ = false;
  pageStart_ = owner_.Now();
  owner_.Print(address + ": opening");
  // Opening a page of the list is the run's "go": a playlist recorded on an earlier page
  // must not become this page's main video.
  if (ports_.observer) ports_.observer->ClearSegments();
  if (!ports_.browser.Navigate(address)) {
    Refuse("not a valid page address");
    Print(address + ": not a valid page address");
    EndLater();
    return;
  }
  ScheduleTick(generation_);
}

// Starts the worker for `job` into its folder, which no other download writes into.
bool CollectLane::StartWorker(CaptureJob& job) {
  RemoveLeftoverTemporaryFiles(job.folder);
  folder_ = job.folder;
  owner_.busyFolders_[folder_] = number_;
  stopFlag_ = job.stopFlag;
  {
    std::lock_guard lock(owner_.mutex_);
    downloading_ = true;
  }
  workerStarted_ = true;
  workerRunning_ = true;
  const std::uint64_t generation = generation_;
  auto ended = [weak = std::weak_ptr(owner_.self_), number = number_, generation] {
    const auto self = weak.lock();
    if (!self || !*self) return;
    CollectLane& lane = *(*self)->lanes_[number];
    if (lane.generation_ == generation) lane.WorkerEnded();
  };
  if (owner_.ports_.startWorker(std::move(job), *this, progress_, std::move(ended))) return true;
  owner_.busyFolders_.erase(folder_);
  folder_.clear();
  {
    std::lock_guard lock(owner_.mutex_);
    downloading_ = false;
  }
  workerStarted_ = false;
  workerRunning_ = false;
  return false;
}

std::optional<CaptureJob> CollectLane::TakeWaitingJob(const std::string& folder) {
  if (!waitingJob_ || waitingJob_->folder != folder) return std::nullopt;
  std::optional<CaptureJob> job = std::move(waitingJob_);
  waitingJob_.reset();
  return job;
}

// The page ends without a download: the busy flag is cleared and the lane moves on.
void CollectLane::EndWithoutDownload(CaptureJob& job) {
  job.busyFlag->store(false);
  EndLater();
}

void CollectLane::Stop() {
  if (!page_) return;
  if (workerRunning_) {
    if (stopFlag_) stopFlag_->store(true);
    return;
  }
  if (waitingJob_) {
    waitingJob_->busyFlag->store(false);
    waitingJob_.reset();
    Abandon();
    return;
  }
  if (!commandRan_) {
    ports_.browser.Stop();
    Abandon();
  }
  // A command in flight ends by itself (StartCapture refuses new downloads now).
}

void CollectLane::Abandon() {
  abandoned_ = true;
  ++generation_;
  EndLater();
}

void CollectLane::MarkGone() {
  gone_ = true;
  ++generation_;  // nothing of the old view's answers counts any more
  if (!page_ || workerRunning_) return;
  if (waitingJob_) waitingJob_.reset();
  Refuse("the window was closed");
  End();
}

MessageAnswer CollectLane::Show(const Message& message) {
  std::string line;
  bool lookAgain = false;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(owner_.mutex_);
    line = (address_.empty() ? std::string("trawlbox") : address_) + ": [" + message.title + "] " +
           OneLine(message.text);
    if (page_) {
      PageOutcome& outcome = owner_.outcomes_[*page_];
      if (message.icon == MessageIcon::Information &&
          (message.text == kProductDoneText || message.text == kCommentsDoneText)) {
        completedMessage_ = true;
      } else if (downloading_) {
        // every other message of a running download is a failed item
        outcome.failedItems.push_back(OneLine(message.text));
      } else {
        lastMessage_ = message.text;
        // A refusal of the product command: its busy flag clears right after this.
        lookAgain = commandRan_ && !workerStarted_;
        generation = generation_;
      }
    }
  }
  owner_.Print(line);
  if (lookAgain) {
    owner_.ports_.schedule(0, [weak = std::weak_ptr(owner_.self_), number = number_, generation] {
      if (const auto self = weak.lock(); self && *self) {
        (*self)->lanes_[number]->WatchProduct(generation);
      }
    });
  }
  // Questions get the answer that keeps the capture going.
  return message.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

void CollectLane::ScheduleCheck() {
  if (commandRan_ || checkScheduled_) return;
  checkScheduled_ = true;
  Later(0, generation_, [](CollectLane& lane) {
    lane.checkScheduled_ = false;
    lane.Check(lane.generation_);
  });
}

void CollectLane::ScheduleTick(std::uint64_t generation) {
  Later(kFallbackCheckMs, generation, [](CollectLane& lane) { lane.Tick(lane.generation_); });
}

bool CollectLane::PastDeadline() const {
  return owner_.Now() - pageStart_ >= std::chrono::seconds(owner_.options_.timeoutSeconds);
}

// The fallback timer: looks again, and gives up waiting at the time-out.
void CollectLane::Tick(std::uint64_t generation) {
  if (generation != generation_ || commandRan_ || gone_) return;
  if (PastDeadline()) {
    Print(address_ + ": the page was not ready after " +
          std::to_string(owner_.options_.timeoutSeconds) + " s; trying it as it is");
    RunCommand(generation);
    return;
  }
  Check(generation);
  ScheduleTick(generation);
}

// Runs the shop's script once the page has loaded; a usable result starts the command.
void CollectLane::Check(std::uint64_t generation) {
  if (generation != generation_ || commandRan_ || gone_ || !loaded_) return;
  if (checking_) {
    checkAgain_ = true;
    return;
  }
  const ShopSite site = ClassifyAddress(ports_.browser.DocumentAddress());
  if (site == ShopSite::Unsupported) {
    RunCommand(generation);  // the command itself says why the page is refused
    return;
  }
  const CollectOptions& options = owner_.options_;
  const int script =
      options.kind == CollectKind::Product ? ProductScriptId(site) : CommentScriptId(site);
  checking_ = true;
  ports_.browser.RunScript(
      owner_.scripts_.Text(script),
      [weak = std::weak_ptr(owner_.self_), number = number_, generation](ScriptResult result) {
        const auto self = weak.lock();
        if (!self || !*self) return;
        CollectLane& lane = *(*self)->lanes_[number];
        if (lane.generation_ != generation) return;
        lane.checking_ = false;
        if (lane.commandRan_) return;
        if (result.errorCode == 0 && IsUsableScriptResult(result.json)) {
          lane.RunCommand(generation);
        } else if (lane.checkAgain_) {
          lane.checkAgain_ = false;
          lane.Check(generation);
        }
      });
}

void CollectLane::RunCommand(std::uint64_t generation) {
  if (generation != generation_ || commandRan_) return;
  {
    std::lock_guard lock(owner_.mutex_);
    commandRan_ = true;
  }
  if (owner_.options_.kind == CollectKind::Comments) {
    ports_.collectComments([weak = std::weak_ptr(owner_.self_), number = number_, generation] {
      const auto self = weak.lock();
      if (!self || !*self) return;
      CollectLane& lane = *(*self)->lanes_[number];
      if (lane.generation_ == generation) lane.End();
    });
    return;
  }
  ports_.collectProduct();
  WatchProduct(generation);
}

// Refused before a download started: the busy flag is clear again. Once the capture was
// taken care of, its end comes from the download or the collector.
void CollectLane::WatchProduct(std::uint64_t generation) {
  if (generation != generation_ || workerStarted_) return;
  if (!ports_.busy->load()) {
    End();
    return;
  }
  Later(kBusyPollMs, generation, [](CollectLane& lane) { lane.WatchProduct(lane.generation_); });
}

void CollectLane::WorkerEnded() {
  workerRunning_ = false;
  const std::string folder = std::move(folder_);
  folder_.clear();
  End();
  owner_.FolderFreed(folder);
}

void CollectLane::Refuse(const std::string& reason) {
  std::lock_guard lock(owner_.mutex_);
  if (page_) owner_.outcomes_[*page_].refusal = reason;
}

void CollectLane::EndLater() {
  ++generation_;
  Later(0, generation_, [](CollectLane& lane) { lane.End(); });
}

// The page has ended: its outcome is complete and the collector takes over.
void CollectLane::End() {
  if (!page_) return;
  ++generation_;
  {
    std::lock_guard lock(owner_.mutex_);
    PageOutcome& outcome = owner_.outcomes_[*page_];
    outcome.seconds = std::chrono::duration<double>(owner_.Now() - pageStart_).count();
    if (!outcome.skipped) {
      outcome.captured = completedMessage_ && !abandoned_;
      if (!outcome.folder.empty()) outcome.filesWritten = CountFiles(outcome.folder);
      if (abandoned_ || (stopFlag_ && stopFlag_->load() && !completedMessage_)) {
        outcome.refusal = kStoppedRefusal;
      } else if (!completedMessage_ && outcome.refusal.empty()) {
        outcome.refusal = lastMessage_.empty() ? "the capture did not finish" : lastMessage_;
      } else if (completedMessage_) {
        outcome.refusal.clear();
      }
    }
    downloading_ = false;
    ended_ = *page_;
    page_.reset();
    address_.clear();
  }
  stopFlag_.reset();
  owner_.PageEnded(*this);
}

void CollectLane::ConsoleProgress::ReportProgress(int done, int total) {
  std::string address;
  {
    std::lock_guard lock(lane_.owner_.mutex_);
    address = lane_.address_;
  }
  const int percent = total > 0 ? done * 100 / total : 100;
  lane_.owner_.Print(address + ": " + std::to_string(percent) + "% (item " + std::to_string(done) +
                     " of " + std::to_string(total) + ")");
}

}  // namespace trawlbox
