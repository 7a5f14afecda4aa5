#include "capture/BatchCollector.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/TemporaryFiles.h"
#include "capture/CommentCapture.h"
#include "capture/LoginWall.h"
#include "capture/ProductRecord.h"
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

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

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

constexpr const char* kStoppedRefusal = "stopped before the page was captured";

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

// One browser view and the page it works on.
class BatchCollector::Lane final : public MessageBoxHost {
 public:
  Lane(BatchCollector& owner, std::size_t number, CollectLanePorts ports)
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
    // A page that waits at a login or verification page looks whenever the address changes.
    handlers_.push_back(ports_.browser.AddSourceChangedHandler([this] {
      if (page_ && waitingForPerson_) {
        Later(0, generation_, [](Lane& lane) { lane.WatchForWall(); });
      }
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

  ~Lane() override {
    if (gone_) return;
    for (const BrowserHost::HandlerId id : handlers_) ports_.browser.RemoveHandler(id);
    if (ports_.observer) ports_.observer->SetAnswerInjectedHandler(nullptr);
  }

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

  void ApplyOptionsToPanel(const CollectOptions& options) {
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
    if (options.originals) panel.SetOriginalsChecked(true);
  }

  // Starts on page `index` of the list; `again`: the same page once more, after it left a
  // login or verification page (no pause, and its wait for a person goes on counting).
  void Open(std::size_t index, bool again = false) {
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
    waitingForPerson_ = false;
    heldForPerson_ = false;
    pageStart_ = owner_.Now();
    if (again) {
      Go();
      return;
    }
    personDeadline_.reset();
    // The pacing pause comes before the page, not out of its readiness time-out.
    const std::chrono::milliseconds pause = owner_.pageDelay_.Next();
    if (pause.count() > 0) {
      Later(static_cast<int>(pause.count()), generation_, [](Lane& lane) { lane.Go(); });
      return;
    }
    Go();
  }

  // Navigates to the lane's page.
  void Go() {
    // While a person is asked to act, no lane opens a page.
    if (owner_.WaitingForPerson()) {
      heldForPerson_ = true;
      return;
    }
    heldForPerson_ = false;
    const std::string address = address_;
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

  // The product command wants to download `job`.
  bool StartCapture(CaptureJob job) { return owner_.Admit(*this, job); }

  // Starts the worker for `job` into its folder, which no other download writes into.
  bool StartWorker(CaptureJob& job) {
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
      Lane& lane = *(*self)->lanes_[number];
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

  // The capture was taken care of without a download of this lane (skipped, waiting).
  void MarkCaptureHandled() { workerStarted_ = true; }

  void WaitForFolder(CaptureJob job) { waitingJob_ = std::move(job); }
  std::optional<CaptureJob> TakeWaitingJob(const std::string& folder) {
    if (!waitingJob_ || waitingJob_->folder != folder) return std::nullopt;
    std::optional<CaptureJob> job = std::move(waitingJob_);
    waitingJob_.reset();
    return job;
  }

  // The page ends without a download: the busy flag is cleared and the lane moves on.
  void EndWithoutDownload(CaptureJob& job) {
    job.busyFlag->store(false);
    EndLater();
  }

  void Stop() {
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

  void Abandon() {
    abandoned_ = true;
    ++generation_;
    EndLater();
  }

  void MarkGone() {
    gone_ = true;
    ++generation_;  // nothing of the old view's answers counts any more
    if (!page_ || workerRunning_) return;
    if (waitingJob_) waitingJob_.reset();
    Refuse("the window was closed");
    End();
  }

  MessageAnswer Show(const Message& message) override {
    std::string line;
    bool lookAgain = false;
    std::uint64_t generation = 0;
    {
      std::lock_guard lock(owner_.mutex_);
      line = (address_.empty() ? std::string("trawlbox") : address_) + ": [" + message.title +
             "] " + OneLine(message.text);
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

 private:
  class ConsoleProgress final : public ProgressSink {
   public:
    explicit ConsoleProgress(Lane& lane) : lane_(lane) {}
    bool FindDialog() override { return true; }
    void ReportProgress(int done, int total) override {
      std::string address;
      {
        std::lock_guard lock(lane_.owner_.mutex_);
        address = lane_.address_;
      }
      const int percent = total > 0 ? done * 100 / total : 100;
      lane_.owner_.Print(address + ": " + std::to_string(percent) + "% (item " +
                         std::to_string(done) + " of " + std::to_string(total) + ")");
    }
    void CloseProgressDialog() override {}

   private:
    Lane& lane_;
  };

  template <typename F>
  void Later(int milliseconds, std::uint64_t generation, F call) {
    owner_.ports_.schedule(
        milliseconds, [weak = std::weak_ptr(owner_.self_), number = number_, generation, call] {
          const auto self = weak.lock();
          if (!self || !*self) return;
          Lane& lane = *(*self)->lanes_[number];
          if (lane.generation_ == generation) call(lane);
        });
  }

  void Print(const std::string& line) { owner_.Print(line); }

  void ScheduleCheck() {
    if (commandRan_ || checkScheduled_) return;
    checkScheduled_ = true;
    Later(0, generation_, [](Lane& lane) {
      lane.checkScheduled_ = false;
      lane.Check(lane.generation_);
    });
  }

  void ScheduleTick(std::uint64_t generation) {
    Later(kFallbackCheckMs, generation, [](Lane& lane) { lane.Tick(lane.generation_); });
  }

  bool PastDeadline() const {
    return owner_.Now() - pageStart_ >= std::chrono::seconds(owner_.options_.timeoutSeconds);
  }

  // The fallback timer: looks again, and gives up waiting at the time-out.
  void Tick(std::uint64_t generation) {
    if (generation != generation_ || commandRan_ || gone_) return;
    if (WatchForWall()) {
      if (generation == generation_) ScheduleTick(generation);
      return;
    }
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
  void Check(std::uint64_t generation) {
    if (generation != generation_ || commandRan_ || gone_ || !loaded_) return;
    if (checking_) {
      checkAgain_ = true;
      return;
    }
    if (WatchForWall()) return;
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
          Lane& lane = *(*self)->lanes_[number];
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

  // Whether the page is at a shop's login or verification page: true while it waits there
  // for a person (or has just failed or been opened again), false when the page goes on as
  // usual.
  bool WatchForWall() {
    if (!page_ || commandRan_ || gone_) return false;
    const std::string document = ports_.browser.DocumentAddress();
    const int seconds = owner_.options_.waitForPersonSeconds;
    const bool atWall = IsLoginWallAddress(document);
    if (waitingForPerson_ && !atWall) {
      if (document.empty()) return true;
      Print(address_ + ": " + PersonDoneText());
      waitingForPerson_ = false;
      owner_.PersonWaitEnded(*this, true);
      Open(*page_, true);
      return true;
    }
    if (!atWall) return false;
    if (seconds == 0 || (personDeadline_ && owner_.Now() >= *personDeadline_)) {
      const std::string reason =
          seconds == 0 ? NoPersonReason(document) : PersonTimedOutReason(document, seconds);
      Refuse(reason);
      Print(address_ + ": " + reason);
      ports_.browser.Stop();
      EndLater();
      return true;
    }
    if (!waitingForPerson_) {
      if (!personDeadline_) personDeadline_ = owner_.Now() + std::chrono::seconds(seconds);
      waitingForPerson_ = true;
      Print(address_ + ": " + PersonNeededText(document, seconds));
      if (ports_.raise) ports_.raise();
    }
    return true;
  }

  void RunCommand(std::uint64_t generation) {
    if (generation != generation_ || commandRan_) return;
    {
      std::lock_guard lock(owner_.mutex_);
      commandRan_ = true;
    }
    if (owner_.options_.kind == CollectKind::Comments) {
      ports_.collectComments([weak = std::weak_ptr(owner_.self_), number = number_, generation] {
        const auto self = weak.lock();
        if (!self || !*self) return;
        Lane& lane = *(*self)->lanes_[number];
        if (lane.generation_ == generation) lane.End();
      });
      return;
    }
    ports_.collectProduct();
    WatchProduct(generation);
  }

  // Refused before a download started: the busy flag is clear again. Once the capture was
  // taken care of, its end comes from the download or the collector.
  void WatchProduct(std::uint64_t generation) {
    if (generation != generation_ || workerStarted_) return;
    if (!ports_.busy->load()) {
      End();
      return;
    }
    Later(kBusyPollMs, generation, [](Lane& lane) { lane.WatchProduct(lane.generation_); });
  }

  void WorkerEnded() {
    workerRunning_ = false;
    const std::string folder = std::move(folder_);
    folder_.clear();
    End();
    owner_.FolderFreed(folder);
  }

  void Refuse(const std::string& reason) {
    std::lock_guard lock(owner_.mutex_);
    if (page_) owner_.outcomes_[*page_].refusal = reason;
  }

  void EndLater() {
    ++generation_;
    Later(0, generation_, [](Lane& lane) { lane.End(); });
  }

  // The page has ended: its outcome is complete and the collector takes over.
  void End() {
    if (!page_) return;
    ++generation_;
    const bool waitedForPerson = waitingForPerson_;
    waitingForPerson_ = false;
    heldForPerson_ = false;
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
    if (waitedForPerson) owner_.PersonWaitEnded(*this, false);
    owner_.PageEnded(*this);
  }

 public:
  std::size_t EndedPage() const { return ended_; }

 private:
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
  // At a login or verification page: waiting for a person until the deadline, which holds
  // for the page's whole wait, also when it is opened again; held: not opened while another
  // page waits.
  bool waitingForPerson_ = false;
  bool heldForPerson_ = false;
  std::optional<std::chrono::steady_clock::time_point> personDeadline_;
  std::optional<CaptureJob> waitingJob_;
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
  lanes_.push_back(std::make_unique<Lane>(*this, lanes_.size(), std::move(lane)));
}

MessageBoxHost& BatchCollector::Messages(std::size_t lane) { return *lanes_.at(lane); }

void BatchCollector::Start() {
  started_ = true;
  startTime_ = Now();
  for (auto& lane : lanes_) lane->ApplyOptionsToPanel(options_);
  for (auto& lane : lanes_) Feed(*lane);
  FinishIfIdle();
}

void BatchCollector::Feed(Lane& lane) {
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
  return Admit(*lanes_.at(lane), job);
}

bool BatchCollector::Admit(Lane& lane, CaptureJob& job) {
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
  if (const auto it = busyFolders_.find(job.folder);
      it != busyFolders_.end() && it->second != lane.Number()) {
    Print(address + ": waiting until the capture into " + job.folder + " has ended");
    lane.WaitForFolder(std::move(job));
    return true;
  }
  if (!lane.StartWorker(job)) return false;
  writtenFolders_.emplace(folder, *page);
  return true;
}

void BatchCollector::PageEnded(Lane& lane) {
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

void BatchCollector::FolderFreed(const std::string& folder) {
  busyFolders_.erase(folder);
  for (auto& lane : lanes_) {
    std::optional<CaptureJob> job = lane->TakeWaitingJob(folder);
    if (!job) continue;
    if (!Admit(*lane, *job)) {
      lane->Show(Message{"创建下载线程失败", kHintTitle, MessageIcon::Error});
      lane->EndWithoutDownload(*job);
    }
    return;
  }
}

bool BatchCollector::WaitingForPerson() const {
  return std::any_of(lanes_.begin(), lanes_.end(),
                     [](const auto& lane) { return lane->WaitingForPerson(); });
}

void BatchCollector::PersonWaitEnded(Lane& ended, bool left) {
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
