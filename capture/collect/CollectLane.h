// One lane of an unattended run: a browser view that captures pages one after another.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/CaptureEngine.h"
#include "capture/PlaylistToCome.h"
#include "capture/collect/CollectOptions.h"
#include "capture/collect/PageOutcome.h"
#include "capture/collect/RunOutput.h"
#include "capture/pagedata/BrowserHost.h"
#include "capture/pagedata/ResponseObserver.h"
#include "capture/shops/ScriptTable.h"

namespace trawlbox {

class CollectLane;

// The text on one line: line feeds and carriage returns become spaces.
std::string OneLine(std::string text);

// One browser view the run captures pages in (a window of its own). The referenced objects
// outlive the lane, or the lane is told they are gone (CollectLane::MarkGone); the engine
// outlives the lane.
struct CollectLanePorts {
  BrowserHost& browser;
  // Re-creates the shops' data answers in the view's pages; may be null.
  ResponseObserver* observer = nullptr;
  // Captures what the view shows.
  CaptureEngine& engine;
  // Brings the view's window to the front, for a person to act in; may be empty.
  std::function<void()> raise;
};

// What a lane asks of the run it belongs to (BatchCollector). Main thread.
class CollectRun {
 public:
  virtual ~CollectRun() = default;
  virtual const CollectOptions& Options() const = 0;
  // The save settings and categories every capture of the run is asked for with.
  virtual const CaptureOptions& Capture() const = 0;
  virtual const ScriptTable& Scripts() const = 0;
  virtual std::chrono::steady_clock::time_point Now() const = 0;
  // The wall clock, for the times a record gives.
  virtual std::chrono::system_clock::time_point WallNow() const = 0;
  // Runs `call` on the main thread after `milliseconds`.
  virtual void Schedule(int milliseconds, std::function<void()> call) = 0;
  // One line of output of that level; page text loses its control characters.
  virtual void Print(LineLevel level, const std::string& line) = 0;
  // The pacing pause before the next page a lane opens.
  virtual std::chrono::milliseconds NextPause() = 0;
  // True while a lane's page waits for a person at a login or verification page.
  virtual bool WaitingForPerson() const = 0;
  // The lane's page left the wall (`left`) or stopped waiting there.
  virtual void PersonWaitEnded(CollectLane& lane, bool left) = 0;
  // Page `page`'s product is about to be downloaded into `outcome.folder`.
  virtual Admission Admit(std::size_t page, const CaptureOutcome& outcome) = 0;
  // Page `page` has ended (from the main loop, never inside a lane's own call).
  virtual void PageEnded(CollectLane& lane, std::size_t page, const PageOutcome& outcome) = 0;
};

// One lane of an unattended run: a browser view (a window of its own) and the one page it
// works on at a time. The run (CollectRun) opens a page (Open), stops it (Stop) or tells the
// lane its view is gone (MarkGone); the lane tells the run when its page has ended.
//
// A page goes through these stages: the pacing pause, opening (held while another page waits
// for a person), loading, settling (until the shop's script gives a usable result), at a wall
// (waiting for a person at a login or verification page), capturing (a request to the view's
// capture engine, for the page load the lane opened), and its end. A product whose page has yet to
// settle for its main video is captured as soon as its data is usable: its pictures download while
// the lane goes on watching the page, and the main video joins the capture when the player's
// playlist comes (or the page settles without one, or the bound passes: then it is a failed item of
// the capture). A page whose load failed ends "not loaded" without a capture. Every step carries a
// generation number: timers, script answers and events of an earlier step or page are ignored. Once
// MarkGone was called the lane never touches its host or observer again.
//
// Main thread only.
class CollectLane final {
 public:
  CollectLane(CollectRun& run, std::size_t number, CollectLanePorts ports);
  ~CollectLane();
  CollectLane(const CollectLane&) = delete;
  CollectLane& operator=(const CollectLane&) = delete;

  std::size_t Number() const { return number_; }
  bool Busy() const { return stage_ != Stage::Idle; }
  bool Gone() const { return gone_; }
  bool WaitingForPerson() const { return stage_ == Stage::AtWall; }

  // Starts on page `index` of the list (after the run's pacing pause); `again`: the same
  // page once more, after it left a login or verification page (no pause, and its wait for a
  // person goes on counting).
  void Open(std::size_t index, bool again = false);
  // Opens the page held while a person was asked to act.
  void Release();
  // Another page left the wall (the login is shared): this one, waiting there too, is
  // opened again.
  void OpenAgainAfterPerson();

  // The run stops: a running capture is stopped (a download after its current item), a page
  // not yet captured ends as stopped.
  void Stop();

  // The view is gone: no more pages; the page in progress ends as refused ("the window was
  // closed"), once its download, told to stop, has ended.
  void MarkGone();

 private:
  enum class Stage {
    Idle,       // no page
    Pausing,    // the pacing pause before the page
    Held,       // not opened while another page waits for a person
    Loading,    // navigated, its load has not ended yet
    Settling,   // loaded: waiting for a usable script result
    AtWall,     // at a login or verification page, waiting for a person
    Capturing,  // the capture engine works on the page (the lane may still watch for its video)
    Ending,     // the page's end is on its way
  };
  // The readiness script: not running, running, or running with another look asked for.
  enum class Look { None, Running, RunningAndAgain };
  // Whether the page shows a sign of a main video (a video element, a video in the shop's
  // data): not looked at yet, being looked at, none, or shown.
  enum class VideoSign { Unknown, Looking, None, Shown };
  // How far a usable script result lets the page be taken whole: not yet (its main video may
  // still come: the capture starts, its main video waits), now, or now unless the page shows a
  // sign of a video that has not come (its player may ask for it late).
  enum class Settle { NotYet, Now, UnlessVideoSign };
  class Events;

  // Runs `call` on this lane after `milliseconds`, unless the lane has moved on to another
  // step (generation) or is gone by then.
  void Later(int milliseconds, std::uint64_t generation, std::function<void(CollectLane&)> call);
  void Print(LineLevel level, const std::string& line) { run_.Print(level, line); }
  void Go();
  bool WatchForWall();
  void LeaveView();
  bool VideoAsked() const;
  bool Quiet() const;
  Settle Settled(const std::string& json) const;
  // Looks once whether the page shows a sign of a main video; looks at the page again then.
  void LookForVideoSign(std::uint64_t generation);
  void ScheduleCheck();
  void ScheduleTick(std::uint64_t generation);
  bool PastDeadline() const;
  void Tick(std::uint64_t generation);
  void Check(std::uint64_t generation);
  // The readiness script of step `generation` answered.
  void Answered(std::uint64_t generation, const ScriptResult& result);
  // Runs the product script at a wall the page's data set up, to see whether it is still one.
  void LookAtDataWall(std::uint64_t generation);
  // `videoToCome`: the page has not settled for its main video yet; the capture's main video
  // waits for what the lane sees come (WatchForVideo).
  void Capture(std::uint64_t generation, bool videoToCome = false);
  // While a capture's main video is to come: looks whether the playlist came, the page settled
  // without one or the bound passed, and again a moment later.
  void WatchForVideo(std::uint64_t generation);
  // Tells the capture what came for its main video; nothing is waited for any more.
  void VideoCame(std::optional<VideoPlaylist> playlist);
  // A main video the capture waits for that will not come: the failed item, and the capture
  // goes on without it.
  void VideoNotFound(const std::string& line, const std::string& reason);
  void CaptureEnded(const CaptureOutcome& outcome);
  // The page ends now with `outcome` (its capture, or why there was none).
  void End(CaptureOutcome outcome);
  void EndLater(CaptureOutcome outcome);
  void EndRefused(RefusalCode code, const std::string& reason);

  CollectRun& run_;
  const std::size_t number_;
  CollectLanePorts ports_;
  std::vector<BrowserHost::HandlerId> handlers_;
  bool gone_ = false;  // the view is gone: no more pages
  // Scheduled calls and engine events hold this weakly: null once the lane is gone.
  std::shared_ptr<CollectLane*> self_;

  // The page in progress.
  Stage stage_ = Stage::Idle;
  std::optional<std::size_t> page_;
  std::string address_;
  std::uint64_t generation_ = 0;  // one per step; stale timers and answers are ignored
  std::chrono::steady_clock::time_point pageStart_;
  std::chrono::system_clock::time_point wallStart_;  // pageStart_ on the wall clock
  std::uint64_t load_ = 0;  // the view's load of the page (0: none has started)
  bool loaded_ = false;     // that load has ended
  Look look_ = Look::None;
  VideoSign videoSign_ = VideoSign::Unknown;
  bool lookScheduled_ = false;
  std::chrono::steady_clock::time_point scriptStart_;  // of the readiness script in flight
  // The first usable script result of the page (when its capture started), and the last
  // request started after its load or data answer injected (the page still working).
  std::optional<std::chrono::steady_clock::time_point> firstUsable_;
  std::optional<std::chrono::steady_clock::time_point> lastActivity_;
  std::size_t pendingSeen_ = 0;  // the host's pending requests at its last activity event
  // The page's own data say it shows its product only after a login: a login wall at the
  // page's address, until the view loads another document or the data say otherwise.
  bool dataWall_ = false;
  // The wait for a person: its deadline holds for the page's whole wait, also when it is
  // opened again.
  std::optional<std::chrono::steady_clock::time_point> personDeadline_;
  std::optional<CaptureEngine::Ticket> ticket_;  // the page's capture
  // The main video the page's capture waits for, while the lane watches the page for it.
  std::shared_ptr<PlaylistToCome> videoToCome_;
  bool stopped_ = false;  // the run's stop reached the page
};

}  // namespace trawlbox
