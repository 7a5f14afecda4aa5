// One lane of an unattended run: a browser view that captures pages one after another.
#include "capture/collect/CollectLane.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "capture/ProductRecord.h"
#include "capture/shops/LoginWall.h"
#include "capture/shops/ShopRegistry.h"
#include "capture/shops/ShopSite.h"

namespace trawlbox {
namespace {

// The readiness check runs when the page's load ends, when a data answer was injected and
// when a response arrived; this is only the fallback for pages that change without either.
constexpr int kFallbackCheckMs = 500;

// A page of a product run that asks for the main video is settled once it has started no
// request and had none pending for this long since its load ended and its last data answer
// arrived (players are often built from that data and ask for their playlist a moment
// later)...
constexpr int kQuietMs = 1000;
// ... and its main video is given up this long after its first usable script result at the
// latest (its capture started then, and its pictures are saved meanwhile).
constexpr std::chrono::seconds kSettleBound{10};
// How often a page whose capture waits for its main video is looked at.
constexpr int kVideoWatchMs = 50;
// A readiness script that has not answered by then ends its page as unanswered.
constexpr std::chrono::seconds kScriptBound{30};
constexpr const char* kNoMainVideoMessage = "主视频: none found on the page";

// Tells whether the page shows a sign of a main video: a video element, or a video named in
// the shop's data the page was given (its page variables, `@VARIABLES@`). JSON: true or false.
constexpr const char* kVideoSignScript = R"JS((function () {
  if (document.querySelector('video')) return true;
  var names = @VARIABLES@;
  var named = /"(video|videos|videoId|videoID|video_id|videoUrl|videoInfo|videoList|mainVideo|playerConfig)"\s*:\s*[^n\s\]}]/;
  for (var i = 0; i < names.length; i++) {
    var value = window[names[i]];
    if (value === undefined || value === null) continue;
    var text;
    try { text = typeof value === 'string' ? value : JSON.stringify(value); } catch (e) { continue; }
    if (typeof text === 'string' && named.test(text)) return true;
  }
  return false;
})())JS";

// The video sign script for the shop's page variables.
std::string VideoSignScript(ShopSite site) {
  nlohmann::json names = nlohmann::json::array();
  if (const Shop* shop = FindShop(site)) {
    for (const DataInterface& data : shop->interfaces) {
      if (!data.variable.empty()) names.push_back(std::string(data.variable));
    }
  }
  std::string script = kVideoSignScript;
  const std::string marker = "@VARIABLES@";
  script.replace(script.find(marker), marker.size(), names.dump());
  return script;
}

// Whether the script result names the main video's address itself.
bool NamesMainVideo(const std::string& json) {
  const nlohmann::json value = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return false;
  const auto it = value.find(product_field::kDescVideoSrc);
  return it != value.end() && it->is_string() && !it->get<std::string>().empty();
}

}  // namespace

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// What the capture engine tells the lane of its page's capture; nothing once the lane has
// moved on (another generation) or is gone.
class CollectLane::Events final : public CaptureEvents {
 public:
  Events(std::weak_ptr<CollectLane*> lane, std::uint64_t generation, std::size_t page,
         std::string address)
      : lane_(std::move(lane)),
        generation_(generation),
        page_(page),
        address_(std::move(address)) {}

  void Progress(int done, int total) override {
    CollectLane* lane = Lane();
    if (!lane) return;
    const int percent = total > 0 ? done * 100 / total : 100;
    lane->Print(LineLevel::Detail, address_ + ": " + std::to_string(percent) + "% (item " +
                                       std::to_string(done) + " of " + std::to_string(total) + ")");
  }
  void ItemFailed(const FailedItem& item) override {
    // Most items' messages were printed where they failed.
    CollectLane* lane = Lane();
    if (lane && !item.shown)
      lane->Print(LineLevel::Detail, address_ + ": " + item.reason + "; the page is not complete");
  }
  Admission Admit(const CaptureOutcome& outcome) override {
    CollectLane* lane = Lane();
    if (!lane) return Admission{RefusalCode::WindowClosed, Message{kWindowClosedRefusal, ""}};
    return lane->run_.Admit(page_, outcome);
  }
  void Ended(const CaptureOutcome& outcome) override {
    if (CollectLane* lane = Lane()) lane->CaptureEnded(outcome);
  }

 private:
  CollectLane* Lane() const {
    const auto lane = lane_.lock();
    return lane && *lane && (*lane)->generation_ == generation_ ? *lane : nullptr;
  }
  std::weak_ptr<CollectLane*> lane_;
  std::uint64_t generation_;
  std::size_t page_;
  std::string address_;
};

void CollectLane::Later(int milliseconds, std::uint64_t generation,
                        std::function<void(CollectLane&)> call) {
  run_.Schedule(milliseconds, [weak = std::weak_ptr(self_), generation, call = std::move(call)] {
    const auto lane = weak.lock();
    if (lane && *lane && (*lane)->generation_ == generation) call(**lane);
  });
}

CollectLane::CollectLane(CollectRun& run, std::size_t number, CollectLanePorts ports)
    : run_(run),
      number_(number),
      ports_(std::move(ports)),
      self_(std::make_shared<CollectLane*>(this)) {
  // Every load that starts after the lane's own navigation is the page's (redirects, the way
  // back from a login page): the capture belongs to the last of them.
  handlers_.push_back(ports_.browser.AddNavigationStartedHandler([this] {
    pendingSeen_ = 0;  // a new document forgets the requests of the one before
    dataWall_ = false;
    if (stage_ == Stage::Capturing && videoToCome_) {
      // The player of the page being captured will not ask for its playlist any more.
      VideoNotFound(address_ + ": the page went on to another before its main video came; " +
                        "captured without it",
                    "the page went on to another before its video came");
    }
    if (stage_ == Stage::Loading || stage_ == Stage::Settling || stage_ == Stage::AtWall) {
      load_ = ports_.browser.LoadNumber();
      loaded_ = false;
    }
  }));
  handlers_.push_back(ports_.browser.AddNavigationCompletedHandler([this](bool success) {
    if (load_ == 0 || load_ != ports_.browser.LoadNumber()) return;
    if (stage_ != Stage::Loading && stage_ != Stage::Settling) return;
    if (!success && !IsLoginWallAddress(ports_.browser.DocumentAddress())) {
      // The view shows its error page (or still the page before): nothing of it is captured.
      CaptureOutcome outcome = OutcomeOf(OutcomeKind::NotLoaded);
      outcome.message.text = ports_.browser.LoadError();
      Print(LineLevel::Detail, address_ + ": not loaded: " + outcome.message.text);
      ports_.browser.Stop();
      EndLater(std::move(outcome));
      return;
    }
    loaded_ = true;
    stage_ = Stage::Settling;
    Check(generation_);
  }));
  // A page that waits at a login or verification page looks whenever the address changes.
  handlers_.push_back(ports_.browser.AddSourceChangedHandler([this] {
    if (stage_ == Stage::AtWall) {
      Later(0, generation_, [](CollectLane& lane) { lane.WatchForWall(); });
    }
  }));
  handlers_.push_back(ports_.browser.AddResponseHandler([this](BrowserResponse&) {
    if (stage_ == Stage::Settling) ScheduleCheck();
  }));
  // The page still works while it starts requests after its load, and until they end.
  handlers_.push_back(ports_.browser.AddRequestActivityHandler([this] {
    const std::size_t pending = ports_.browser.PendingRequestCount();
    const bool started = pending > pendingSeen_;
    pendingSeen_ = pending;
    if (stage_ != Stage::Settling && !videoToCome_) return;
    if (started) lastActivity_ = run_.Now();
  }));
  if (ports_.observer) {
    ports_.observer->SetAnswerInjectedHandler([this] {
      if (stage_ != Stage::Loading && stage_ != Stage::Settling && !videoToCome_) return;
      // The page's data arrived: what the page builds from it (a player) may ask for more.
      lastActivity_ = run_.Now();
      ScheduleCheck();
    });
  }
}

CollectLane::~CollectLane() {
  *self_ = nullptr;
  if (ticket_) ports_.engine.Cancel(*ticket_);
  if (videoToCome_) videoToCome_->Arrive(std::nullopt);
  LeaveView();
}

void CollectLane::LeaveView() {
  if (gone_) return;
  for (const BrowserHost::HandlerId id : handlers_) ports_.browser.RemoveHandler(id);
  handlers_.clear();
  if (ports_.observer) ports_.observer->SetAnswerInjectedHandler(nullptr);
}

void CollectLane::Open(std::size_t index, bool again) {
  page_ = index;
  address_ = run_.Options().addresses[index];
  ++generation_;
  load_ = 0;
  loaded_ = false;
  look_ = Look::None;
  videoSign_ = VideoSign::Unknown;
  lookScheduled_ = false;
  dataWall_ = false;
  firstUsable_.reset();
  lastActivity_.reset();
  ticket_.reset();
  videoToCome_.reset();
  stopped_ = false;
  if (!again) {
    pageStart_ = run_.Now();
    wallStart_ = run_.WallNow();
    personDeadline_.reset();
    // An address no shop takes is refused before anything is loaded, the same way every time.
    if (ClassifyAddress(address_) == ShopSite::Unsupported) {
      stage_ = Stage::Ending;
      CaptureOutcome outcome =
          RefusalOf(RefusalCode::Unsupported,
                    Message{kUnsupportedPageText, kHintTitle, MessageIcon::Warning});
      Print(LineLevel::Detail,
            address_ + ": [" + outcome.message.title + "] " + outcome.message.text);
      EndLater(std::move(outcome));
      return;
    }
    // The pacing pause comes before the page, not out of its readiness time-out.
    const std::chrono::milliseconds pause = run_.NextPause();
    if (pause.count() > 0) {
      stage_ = Stage::Pausing;
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(pause.count()) / 1000);
      Print(LineLevel::Detail, address_ + ": waiting " + seconds + " s before opening (--delay)");
      Later(static_cast<int>(pause.count()), generation_, [](CollectLane& lane) { lane.Go(); });
      return;
    }
  }
  Go();
}

void CollectLane::Release() {
  if (stage_ == Stage::Held) Go();
}

void CollectLane::OpenAgainAfterPerson() {
  if (stage_ != Stage::AtWall || !page_) return;
  Open(*page_, true);
}

void CollectLane::Go() {
  // While a person is asked to act, no lane opens a page.
  if (run_.WaitingForPerson()) {
    stage_ = Stage::Held;
    return;
  }
  pageStart_ = run_.Now();
  wallStart_ = run_.WallNow();
  stage_ = Stage::Loading;
  Print(LineLevel::Detail, address_ + ": opening");
  // Opening a page of the list is the run's "go": a playlist recorded on an earlier page
  // must not become this page's main video.
  if (ports_.observer) ports_.observer->ClearPlaylist();
  if (!ports_.browser.Navigate(address_)) {
    Print(LineLevel::Detail, address_ + ": not a valid page address");
    EndRefused(RefusalCode::InvalidAddress, "not a valid page address");
    return;
  }
  ScheduleTick(generation_);
}

void CollectLane::Stop() {
  if (!page_ || stopped_) return;
  stopped_ = true;
  if (stage_ == Stage::Capturing && ticket_) {
    // A download stops after its current item; a script is no longer waited for.
    ports_.engine.Stop(*ticket_);
    VideoCame(std::nullopt);  // nothing is waited for once stopped
    return;
  }
  if (stage_ == Stage::Ending) return;
  ports_.browser.Stop();
  EndLater(OutcomeOf(OutcomeKind::Stopped));
}

void CollectLane::MarkGone() {
  if (gone_) return;
  // The view's host and observer are about to be freed: nothing of them is used again.
  LeaveView();
  gone_ = true;
  if (!page_ || stage_ == Stage::Ending) return;
  Print(LineLevel::Page, address_ + ": the window was closed; the page is not captured");
  if (stage_ == Stage::Capturing && ticket_) {
    // The download stops after its current item; its end ends the page and frees the folder.
    ports_.engine.Stop(*ticket_);
    VideoCame(std::nullopt);  // the view's player is gone
    return;
  }
  EndRefused(RefusalCode::WindowClosed, kWindowClosedRefusal);
}

void CollectLane::ScheduleCheck() {
  if (lookScheduled_) return;
  lookScheduled_ = true;
  Later(0, generation_, [](CollectLane& lane) {
    lane.lookScheduled_ = false;
    lane.Check(lane.generation_);
  });
}

void CollectLane::ScheduleTick(std::uint64_t generation) {
  Later(kFallbackCheckMs, generation, [](CollectLane& lane) { lane.Tick(lane.generation_); });
}

bool CollectLane::PastDeadline() const {
  return run_.Now() - pageStart_ >= std::chrono::seconds(run_.Options().timeoutSeconds);
}

// The fallback timer: looks again, and gives up waiting at the bounds.
void CollectLane::Tick(std::uint64_t generation) {
  if (generation != generation_ || gone_) return;
  if (stage_ != Stage::Loading && stage_ != Stage::Settling && stage_ != Stage::AtWall) return;
  if (WatchForWall()) {
    if (generation != generation_) return;
    if (stage_ == Stage::AtWall && dataWall_ && look_ == Look::None) LookAtDataWall(generation);
    ScheduleTick(generation);
    return;
  }
  if (look_ != Look::None && run_.Now() - scriptStart_ >= kScriptBound) {
    Print(LineLevel::Detail,
          address_ + ": " + kScriptUnansweredRefusal + "; the page is not captured");
    ports_.browser.Stop();
    EndLater(OutcomeOf(OutcomeKind::Unanswered));
    return;
  }
  if (PastDeadline()) {
    if (!loaded_ &&
        (load_ == 0 || load_ != ports_.browser.LoadNumber() || !ports_.browser.LoadCommitted())) {
      // Nothing of this page is in the view: the view may still show the page before.
      CaptureOutcome outcome = OutcomeOf(OutcomeKind::NotLoaded);
      outcome.message.text =
          "the page did not load within " + std::to_string(run_.Options().timeoutSeconds) + " s";
      Print(LineLevel::Detail, address_ + ": not loaded: " + outcome.message.text);
      ports_.browser.Stop();
      EndLater(std::move(outcome));
      return;
    }
    Print(LineLevel::Page, address_ + ": the page was not ready after " +
                               std::to_string(run_.Options().timeoutSeconds) +
                               " s; trying it as it is");
    stage_ = Stage::Settling;
    Capture(generation);
    return;
  }
  Check(generation);
  ScheduleTick(generation);
}

bool CollectLane::VideoAsked() const {
  return run_.Options().kind == CollectKind::Product && run_.Capture().mainVideo;
}

bool CollectLane::Quiet() const {
  return ports_.browser.PendingRequestCount() == 0 &&
         (!lastActivity_ || run_.Now() - *lastActivity_ >= std::chrono::milliseconds(kQuietMs));
}

CollectLane::Settle CollectLane::Settled(const std::string& json) const {
  if (!VideoAsked() || NamesMainVideo(json)) return Settle::Now;
  if (ports_.observer && ports_.observer->Playlist().has_value()) return Settle::Now;
  return Quiet() ? Settle::UnlessVideoSign : Settle::NotYet;
}

void CollectLane::LookForVideoSign(std::uint64_t generation) {
  videoSign_ = VideoSign::Looking;
  ports_.browser.RunScript(
      VideoSignScript(ClassifyAddress(ports_.browser.DocumentAddress())),
      [weak = std::weak_ptr(self_), generation](ScriptResult result) {
        const auto found = weak.lock();
        if (!found || !*found || (*found)->generation_ != generation) return;
        CollectLane& lane = **found;
        const bool shown = result.errorCode == 0 && result.json == "true";
        lane.videoSign_ = shown ? VideoSign::Shown : VideoSign::None;
        if (shown) {
          lane.Print(LineLevel::Detail,
                     lane.address_ +
                         ": the page shows a video that has not come yet; waiting for its player");
          return;
        }
        lane.Check(generation);
      });
}

// Runs the shop's script once the page has loaded; a usable result starts the capture.
void CollectLane::Check(std::uint64_t generation) {
  if (generation != generation_ || gone_ || stage_ != Stage::Settling || !loaded_) return;
  if (look_ != Look::None) {
    look_ = Look::RunningAndAgain;
    return;
  }
  if (WatchForWall()) return;
  const ShopSite site = ClassifyAddress(ports_.browser.DocumentAddress());
  if (site == ShopSite::Unsupported) {
    Capture(generation);  // the engine says why the page is refused
    return;
  }
  const ScriptKind script =
      run_.Options().kind == CollectKind::Product ? ScriptKind::Product : ScriptKind::Comments;
  look_ = Look::Running;
  scriptStart_ = run_.Now();
  ports_.browser.RunScript(run_.Scripts().Text(site, script),
                           [weak = std::weak_ptr(self_), generation](ScriptResult result) {
                             const auto found = weak.lock();
                             if (found && *found) (*found)->Answered(generation, result);
                           });
}

// A person logging in may change the page's data without loading another document: the
// product script tells whether the page still says it needs a login.
void CollectLane::LookAtDataWall(std::uint64_t generation) {
  const ShopSite site = ClassifyAddress(ports_.browser.DocumentAddress());
  if (site == ShopSite::Unsupported) return;
  look_ = Look::Running;
  scriptStart_ = run_.Now();
  ports_.browser.RunScript(run_.Scripts().Text(site, ScriptKind::Product),
                           [weak = std::weak_ptr(self_), generation](ScriptResult result) {
                             const auto found = weak.lock();
                             if (found && *found) (*found)->Answered(generation, result);
                           });
}

void CollectLane::Answered(std::uint64_t generation, const ScriptResult& result) {
  if (generation_ != generation) return;
  const bool again = look_ == Look::RunningAndAgain;
  look_ = Look::None;
  const bool product = run_.Options().kind == CollectKind::Product;
  if (stage_ == Stage::AtWall && dataWall_) {
    if (result.errorCode == 0 && !LoginWallInText(result.json)) {
      dataWall_ = false;
      WatchForWall();
    }
    return;
  }
  if (stage_ != Stage::Settling) return;
  if (product && result.errorCode == 0 && LoginWallInText(result.json)) {
    // The page's own data are a login wall: the run waits for a person as at a login page.
    dataWall_ = true;
    WatchForWall();
    return;
  }
  if (result.errorCode == 0 && IsUsableScriptResult(result.json)) {
    // A page that carries no product data at all will not come to carry it: the engine
    // refuses it now, naming what was missing, instead of at the page's time-out.
    if (product && NoProductDataInText(result.json)) {
      Capture(generation);
      return;
    }
    const Settle settle = Settled(result.json);
    if (settle == Settle::Now ||
        (settle == Settle::UnlessVideoSign && videoSign_ == VideoSign::None)) {
      Capture(generation);
      return;
    }
    // The product is known; only its main video may still come. Its pictures need not wait
    // for that: the capture starts now, and the lane watches the page for the video beside it
    // until the page settles or the bound runs out.
    if (!firstUsable_) firstUsable_ = run_.Now();
    Capture(generation, /*videoToCome=*/true);
    return;
  }
  if (again) Check(generation);
}

bool CollectLane::WatchForWall() {
  if (!page_ || gone_) return false;
  if (stage_ != Stage::Loading && stage_ != Stage::Settling && stage_ != Stage::AtWall) {
    return false;
  }
  const std::string address = ports_.browser.DocumentAddress();
  const int seconds = run_.Options().waitForPersonSeconds;
  const bool atWall = IsLoginWallAddress(address) || dataWall_;
  // A wall the page's data set up is named by the page and what it asks for.
  const std::string document = dataWall_ ? DataWallName(address) : address;
  if (stage_ == Stage::AtWall && !atWall) {
    if (address.empty()) return true;
    Print(LineLevel::Page, address_ + ": " + PersonDoneText());
    stage_ = Stage::Loading;
    run_.PersonWaitEnded(*this, true);
    Open(*page_, true);
    return true;
  }
  if (!atWall) return false;
  if (seconds == 0 || (personDeadline_ && run_.Now() >= *personDeadline_)) {
    const std::string reason =
        seconds == 0 ? NoPersonReason(document) : PersonTimedOutReason(document, seconds);
    Print(LineLevel::Detail, address_ + ": " + reason);
    ports_.browser.Stop();
    EndRefused(RefusalCode::LoginWall, reason);
    return true;
  }
  if (stage_ != Stage::AtWall) {
    if (!personDeadline_) personDeadline_ = run_.Now() + std::chrono::seconds(seconds);
    stage_ = Stage::AtWall;
    Print(LineLevel::Error, address_ + ": " + PersonNeededText(document, seconds));
    if (ports_.raise) ports_.raise();
  }
  return true;
}

void CollectLane::Capture(std::uint64_t generation, bool videoToCome) {
  if (generation != generation_ || stage_ == Stage::Capturing || stage_ == Stage::Ending) return;
  ++generation_;  // no readiness step of the page counts any more
  stage_ = Stage::Capturing;
  Print(LineLevel::Detail, address_ + ": capturing");
  CaptureRequest request;
  request.kind =
      run_.Options().kind == CollectKind::Product ? CaptureKind::Product : CaptureKind::Comments;
  request.address = ports_.browser.DocumentAddress();
  request.origin = address_;
  request.load = load_;
  request.options = run_.Capture();
  if (videoToCome) {
    videoToCome_ = std::make_shared<PlaylistToCome>();
    request.playlistToCome = videoToCome_;
  }
  ticket_ = ports_.engine.Start(std::move(request),
                                std::make_shared<Events>(self_, generation_, *page_, address_));
  if (videoToCome_) WatchForVideo(generation_);
}

void CollectLane::WatchForVideo(std::uint64_t generation) {
  if (generation != generation_ || gone_ || stopped_ || !videoToCome_) return;
  if (ports_.observer) {
    if (std::optional<VideoPlaylist> playlist = ports_.observer->Playlist()) {
      VideoCame(std::move(playlist));
      return;
    }
  }
  if (PastDeadline() || (firstUsable_ && run_.Now() - *firstUsable_ >= kSettleBound)) {
    VideoNotFound(
        address_ + ": no main video found while the page kept working; captured without it",
        "none found on the page");
    return;
  }
  if (Quiet()) {
    // Quiet: the page's signs of a video decide whether its player may still ask for one.
    if (videoSign_ == VideoSign::None) {
      VideoCame(std::nullopt);
      return;
    }
    if (videoSign_ == VideoSign::Unknown) LookForVideoSign(generation);
  }
  Later(kVideoWatchMs, generation, [](CollectLane& lane) { lane.WatchForVideo(lane.generation_); });
}

void CollectLane::VideoCame(std::optional<VideoPlaylist> playlist) {
  const std::shared_ptr<PlaylistToCome> toCome = std::move(videoToCome_);
  videoToCome_.reset();
  if (toCome) toCome->Arrive(std::move(playlist));
}

void CollectLane::VideoNotFound(const std::string& line, const std::string& reason) {
  if (!videoToCome_) return;
  Print(LineLevel::Detail, line);
  // A failed item of the capture, in its place among the others and in the product's record.
  const std::shared_ptr<PlaylistToCome> toCome = std::move(videoToCome_);
  videoToCome_.reset();
  toCome->Missing(FailedItem{"main-video", 0, "", reason, kNoMainVideoMessage});
}

void CollectLane::CaptureEnded(const CaptureOutcome& outcome) {
  ticket_.reset();
  VideoCame(std::nullopt);  // a capture that ended before its main video waits for nothing
  // The run's own refusals (archived, folder taken) were printed where they were made.
  if (!outcome.message.text.empty() && outcome.refusal != RefusalCode::Archived &&
      outcome.refusal != RefusalCode::FolderTaken) {
    Print(LineLevel::Detail,
          address_ + ": [" + outcome.message.title + "] " + OneLine(outcome.message.text));
  }
  if (outcome.kind == OutcomeKind::NotLoaded) {
    Print(LineLevel::Detail, address_ + ": not loaded: " + outcome.message.text);
  } else if (outcome.kind == OutcomeKind::Unanswered) {
    Print(LineLevel::Detail,
          address_ + ": " + kScriptUnansweredRefusal + "; the page is not captured");
  }
  CaptureOutcome ended = outcome;
  if (!gone_ && stopped_ && ended.kind == OutcomeKind::Refused &&
      ended.refusal == RefusalCode::None) {
    ended.kind = OutcomeKind::Stopped;
  }
  End(std::move(ended));
}

void CollectLane::EndRefused(RefusalCode code, const std::string& reason) {
  EndLater(RefusalOf(code, Message{reason, ""}));
}

void CollectLane::EndLater(CaptureOutcome outcome) {
  const bool waitedForPerson = stage_ == Stage::AtWall;
  stage_ = Stage::Ending;
  if (waitedForPerson) run_.PersonWaitEnded(*this, false);
  ++generation_;
  Later(0, generation_, [outcome = std::move(outcome)](CollectLane& lane) { lane.End(outcome); });
}

// The page has ended: the run takes over.
void CollectLane::End(CaptureOutcome outcome) {
  if (!page_) return;
  ++generation_;
  if (ticket_) {
    ports_.engine.Cancel(*ticket_);
    ticket_.reset();
  }
  VideoCame(std::nullopt);
  const bool waitedForPerson = stage_ == Stage::AtWall;
  stage_ = Stage::Ending;
  if (gone_ && outcome.kind != OutcomeKind::Completed) {
    outcome.kind = OutcomeKind::Refused;
    outcome.refusal = RefusalCode::WindowClosed;
    outcome.message = Message{kWindowClosedRefusal, ""};
  }
  PageOutcome page;
  page.address = address_;
  page.capture = std::move(outcome);
  page.seconds = std::chrono::duration<double>(run_.Now() - pageStart_).count();
  page.startedAt = wallStart_;
  page.endedAt = run_.WallNow();
  const std::size_t index = *page_;
  stage_ = Stage::Idle;
  page_.reset();
  address_.clear();
  if (waitedForPerson) run_.PersonWaitEnded(*this, false);
  run_.PageEnded(*this, index, page);
}

}  // namespace trawlbox
