#include "capture/CollectLane.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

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

// The panel's category box of the main video (see kCategoryKeys).
constexpr int kMainVideoCategory = 3;

// A page of a product run that asks for the main video is settled once it has started no
// request and had none pending for this long since its load ended and its last data answer
// arrived (players are often built from that data and ask for their playlist a moment
// later)...
constexpr int kQuietMs = 1000;
// ... and is taken as it is this long after its first usable script result at the latest.
constexpr std::chrono::seconds kSettleBound{10};
// A product or comment script that has not answered by then ends its page as failed.
constexpr std::chrono::seconds kScriptBound{30};
constexpr const char* kScriptUnansweredRefusal = "the shop's script did not answer within 30 s";
constexpr const char* kNoMainVideoItem = "主视频: none found on the page";
constexpr const char* kQrUnansweredItem = "二维码: no answer within 5 s";

// How long a page whose download has ended still waits for the answer of the QR script its
// download asked for (which the download does not wait for), so that a QR failure counts.
constexpr std::chrono::seconds kQrAnswerBound{5};
constexpr int kQrPollMs = 100;

// Counts the QR script requests of one download whose completion has not run yet.
class CountingQrRunner final : public QrScriptRunner {
 public:
  CountingQrRunner(std::shared_ptr<QrScriptRunner> inner, std::shared_ptr<QrSteps> steps)
      : inner_(std::move(inner)), steps_(std::move(steps)) {}
  void RunQrScript(const std::string& script, Completion completion) override {
    ++steps_->pending;
    inner_->RunQrScript(script, [completion = std::move(completion), steps = steps_](
                                    const ScriptResult& result, MessageBoxHost& messages) {
      // An answer after the page was given up on belongs to no page: it writes nothing and
      // counts for nobody.
      if (!steps->givenUp) completion(result, messages);
      --steps->pending;
    });
  }

 private:
  std::shared_ptr<QrScriptRunner> inner_;
  std::shared_ptr<QrSteps> steps_;
};

// Whether the script result names the main video's address itself.
bool NamesMainVideo(const std::string& json) {
  const nlohmann::json value = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return false;
  const auto it = value.find(product_field::kDescVideoSrc);
  return it != value.end() && it->is_string() && !it->get<std::string>().empty();
}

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
  owner_.ports_.schedule(milliseconds, [ref = Ref(), generation, call] {
    CollectLane* lane = ref.Get();
    if (lane && lane->generation_ == generation) call(*lane);
  });
}

CollectLane* CollectLane::LaneRef::Get() const {
  const auto owner = run.lock();
  return owner && *owner ? (*owner)->lanes_[number].get() : nullptr;
}

CollectLane::CollectLane(BatchCollector& owner, std::size_t number, CollectLanePorts ports)
    : owner_(owner), number_(number), ports_(std::move(ports)) {
  // Only the end of a load that started after the lane's own navigation counts: the end
  // of an earlier one must not make the lane read the previous page.
  handlers_.push_back(ports_.browser.AddNavigationStartedHandler([this] {
    pendingSeen_ = 0;  // a new document forgets the requests of the one before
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
      Later(0, generation_, [](CollectLane& lane) { lane.WatchForWall(); });
    }
  }));
  handlers_.push_back(ports_.browser.AddResponseHandler([this](BrowserResponse&) {
    if (page_ && loaded_) ScheduleCheck();
  }));
  // The page still works while it starts requests after its load, and until they end.
  handlers_.push_back(ports_.browser.AddRequestActivityHandler([this] {
    const std::size_t pending = ports_.browser.PendingRequestCount();
    const bool started = pending > pendingSeen_;
    pendingSeen_ = pending;
    if (!page_ || !loaded_ || commandRan_) return;
    if (started) lastActivity_ = owner_.Now();
    if (pending == 0 && firstUsable_) ScheduleQuietCheck();
  }));
  if (ports_.observer) {
    ports_.observer->SetAnswerInjectedHandler([this] {
      if (!page_) return;
      // The page's data arrived: what the page builds from it (a player) may ask for more.
      if (!commandRan_) lastActivity_ = owner_.Now();
      ScheduleCheck();
    });
  }
}

CollectLane::~CollectLane() { LeaveView(); }

void CollectLane::LeaveView() {
  if (gone_) return;
  for (const BrowserHost::HandlerId id : handlers_) ports_.browser.RemoveHandler(id);
  handlers_.clear();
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
  if (options.originals) panel.SetOriginalsChecked(true);
}

// Starts on page `index` of the list.
void CollectLane::Open(std::size_t index, bool again) {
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
  command_ = 0;
  firstUsable_.reset();
  lastActivity_.reset();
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
    Later(static_cast<int>(pause.count()), generation_, [](CollectLane& lane) { lane.Go(); });
    return;
  }
  Go();
}

void CollectLane::Go() {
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

// Starts the worker for `job` into its folder, which no other download writes into.
bool CollectLane::StartWorker(CaptureJob& job) {
  RemoveLeftoverTemporaryFiles(job.folder);
  folder_ = job.folder;
  qrSteps_ = std::make_shared<QrSteps>();
  if (job.qrRunner)
    job.qrRunner = std::make_shared<CountingQrRunner>(std::move(job.qrRunner), qrSteps_);
  stopFlag_ = job.stopFlag;
  {
    std::lock_guard lock(owner_.mutex_);
    downloading_ = true;
  }
  workerStarted_ = true;
  workerRunning_ = true;
  // The worker's end always counts, also after the view is gone or the run stopped: only it
  // ends the page and frees the folder.
  const std::uint64_t worker = ++workers_;
  auto ended = [ref = Ref(), worker] {
    CollectLane* lane = ref.Get();
    if (lane && lane->workerRunning_ && lane->workers_ == worker) lane->WorkerEnded();
  };
  if (owner_.ports_.startWorker(std::move(job), *this, progress_, std::move(ended))) return true;
  folder_.clear();
  {
    std::lock_guard lock(owner_.mutex_);
    downloading_ = false;
  }
  workerStarted_ = false;
  workerRunning_ = false;
  return false;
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
  if (!commandRan_) {
    ports_.browser.Stop();
    Abandon();
  }
  // A command in flight ends by itself (StartCapture refuses new downloads now), or at the
  // latest with StopNow.
}

void CollectLane::StopNow() {
  // A download, or the wait for its QR answer, ends by itself.
  if (!page_ || workerRunning_ || !folder_.empty()) return;
  Print(address_ + ": the page's script had not answered; ended without it");
  ForgetCommand();
  Abandon();
}

void CollectLane::ForgetCommand() {
  // A late answer of the command is ignored (StartCapture), and the view's busy flag is
  // clear for the next page's command.
  command_ = 0;
  if (commandRan_ && !workerStarted_) ports_.busy->store(false);
}

void CollectLane::Abandon() {
  abandoned_ = true;
  ++generation_;
  EndLater();
}

void CollectLane::MarkGone() {
  if (gone_) return;
  // The view's host and observer are about to be freed: nothing of them is used again.
  LeaveView();
  gone_ = true;
  ++generation_;  // nothing of the old view's answers counts any more
  if (!page_) return;
  Print(address_ + ": the window was closed; the page is not captured");
  Refuse(kWindowClosedRefusal);
  if (workerRunning_) {
    // The download stops after its current item; its end ends the page and frees the folder.
    if (stopFlag_) stopFlag_->store(true);
    return;
  }
  if (!folder_.empty()) {
    EndAfterQrAnswer();  // the download has ended: the page ends now, its folder is freed
    return;
  }
  command_ = 0;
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
    owner_.ports_.schedule(0, [ref = Ref(), generation] {
      if (CollectLane* lane = ref.Get()) lane->WatchProduct(generation);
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

// The fallback timer: looks again, and gives up waiting at the bounds.
void CollectLane::Tick(std::uint64_t generation) {
  if (generation != generation_ || commandRan_ || gone_) return;
  if (WatchForWall()) {
    if (generation == generation_) ScheduleTick(generation);
    return;
  }
  if (checking_ && owner_.Now() - scriptStart_ >= kScriptBound) {
    FailUnanswered();
    return;
  }
  if (firstUsable_ && (PastDeadline() || owner_.Now() - *firstUsable_ >= kSettleBound)) {
    SettleBoundReached(generation);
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

bool CollectLane::VideoAsked() const {
  const CollectOptions& options = owner_.options_;
  if (options.kind != CollectKind::Product) return false;
  return options.categories ? (*options.categories)[kMainVideoCategory]
                            : ports_.panel.IsCategoryChecked(kMainVideoCategory);
}

bool CollectLane::Quiet() const {
  return ports_.browser.PendingRequestCount() == 0 &&
         (!lastActivity_ || owner_.Now() - *lastActivity_ >= std::chrono::milliseconds(kQuietMs));
}

void CollectLane::ScheduleQuietCheck() {
  if (!lastActivity_) return;
  // Looked at again when the quiet time will have passed.
  const auto quietFor =
      std::chrono::duration_cast<std::chrono::milliseconds>(owner_.Now() - *lastActivity_);
  const int left = kQuietMs - static_cast<int>(quietFor.count());
  Later(std::max(left, 0) + 1, generation_,
        [](CollectLane& lane) { lane.Check(lane.generation_); });
}

bool CollectLane::Settled(const std::string& json) const {
  if (!VideoAsked() || NamesMainVideo(json)) return true;
  if (ports_.observer && !ports_.observer->Segments().empty()) return true;
  return Quiet();
}

void CollectLane::SettleBoundReached(std::uint64_t generation) {
  const bool videoFound = ports_.observer && !ports_.observer->Segments().empty();
  if (VideoAsked() && !videoFound) {
    Print(address_ + ": no main video found while the page kept working; captured without it");
    std::lock_guard lock(owner_.mutex_);
    if (page_) owner_.outcomes_[*page_].failedItems.push_back(kNoMainVideoItem);
  }
  RunCommand(generation);
}

void CollectLane::FailUnanswered() {
  Print(address_ + ": " + kScriptUnansweredRefusal + "; the page is not captured");
  Refuse(kScriptUnansweredRefusal);
  ForgetCommand();
  ports_.browser.Stop();
  End();
}

// Runs the shop's script once the page has loaded; a usable result starts the command.
void CollectLane::Check(std::uint64_t generation) {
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
  scriptStart_ = owner_.Now();
  ports_.browser.RunScript(owner_.scripts_.Text(script),
                           [ref = Ref(), generation](ScriptResult result) {
                             CollectLane* found = ref.Get();
                             if (!found || found->generation_ != generation) return;
                             CollectLane& lane = *found;
                             lane.checking_ = false;
                             if (lane.commandRan_) return;
                             if (result.errorCode == 0 && IsUsableScriptResult(result.json)) {
                               if (lane.Settled(result.json)) {
                                 lane.RunCommand(generation);
                                 return;
                               }
                               // Usable, but the page may still bring its main video: looked at
                               // again at every event and tick until it settles or the bound runs
                               // out.
                               if (!lane.firstUsable_) lane.firstUsable_ = lane.owner_.Now();
                               if (lane.ports_.browser.PendingRequestCount() == 0)
                                 lane.ScheduleQuietCheck();
                             }
                             if (lane.checkAgain_) {
                               lane.checkAgain_ = false;
                               lane.Check(generation);
                             }
                           });
}

bool CollectLane::WatchForWall() {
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

void CollectLane::RunCommand(std::uint64_t generation) {
  if (generation != generation_ || commandRan_) return;
  {
    std::lock_guard lock(owner_.mutex_);
    commandRan_ = true;
  }
  commandStart_ = owner_.Now();
  Print(address_ + ": capturing");
  if (owner_.options_.kind == CollectKind::Comments) {
    Later(static_cast<int>(std::chrono::milliseconds(kScriptBound).count()), generation,
          [](CollectLane& lane) { lane.FailUnanswered(); });
    ports_.collectComments(
        Wanted([generation](const CollectLane& lane) { return lane.generation_ == generation; }),
        [ref = Ref(), generation] {
          CollectLane* lane = ref.Get();
          if (lane && lane->generation_ == generation) lane->End();
        });
    return;
  }
  command_ = ++commands_;
  ports_.collectProduct(command_, Wanted([command = command_](const CollectLane& lane) {
                          return lane.command_ == command;
                        }));
  WatchProduct(generation);
}

std::function<bool()> CollectLane::Wanted(std::function<bool(const CollectLane&)> stillOn) const {
  return [ref = Ref(), stillOn = std::move(stillOn)] {
    const CollectLane* lane = ref.Get();
    return lane && stillOn(*lane);
  };
}

bool CollectLane::StartCapture(CaptureJob job) {
  if (command_ == 0 || job.command != command_) {
    // The late answer of a command the lane gave up on: it belongs to no page any more.
    Print("trawlbox: ignored the late answer of a product script given up on");
    return true;
  }
  return owner_.Admit(*this, job);
}

// Refused before a download started: the busy flag is clear again. Once the capture was
// taken care of, its end comes from the download or the collector.
void CollectLane::WatchProduct(std::uint64_t generation) {
  if (generation != generation_ || workerStarted_) return;
  if (!ports_.busy->load()) {
    End();
    return;
  }
  if (owner_.Now() - commandStart_ >= kScriptBound) {
    FailUnanswered();
    return;
  }
  Later(kBusyPollMs, generation, [](CollectLane& lane) { lane.WatchProduct(lane.generation_); });
}

void CollectLane::WorkerEnded() {
  workerRunning_ = false;
  workerEnd_ = owner_.Now();
  EndAfterQrAnswer();
}

void CollectLane::EndAfterQrAnswer() {
  // A failure of the QR step still counts as a failed item of the page while it waits.
  if (!gone_ && qrSteps_ && qrSteps_->pending > 0) {
    if (owner_.Now() - workerEnd_ < kQrAnswerBound) {
      Later(kQrPollMs, generation_, [](CollectLane& lane) { lane.EndAfterQrAnswer(); });
      return;
    }
    // Without its answer the page's QR picture is missing: the page is not complete.
    qrSteps_->givenUp = true;
    Print(address_ + ": the QR code step did not answer within 5 s; the page is not complete");
    std::lock_guard lock(owner_.mutex_);
    if (page_) owner_.outcomes_[*page_].failedItems.push_back(kQrUnansweredItem);
  }  // the lock ends here, before End takes it
  folder_.clear();
  End();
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
      if (gone_) {
        outcome.captured = false;
        outcome.refusal = kWindowClosedRefusal;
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
