// The capture engine: one product or comment capture from request to outcome.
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

#include "capture/CaptureJob.h"
#include "capture/CaptureOutcome.h"
#include "capture/DownloadWorker.h"
#include "capture/pagedata/BrowserHost.h"
#include "capture/shops/ScriptTable.h"

namespace trawlbox {

// The refusal of a page no shop takes.
inline constexpr const char* kUnsupportedPageText = "当前网页暂不支持";

// The message that ends a product capture that ran to its end: "商品信息采集完毕" when every
// item was saved; when items failed, a warning that says how many and names the folder, so
// that an incomplete product is never announced as complete. Pure.
Message ProductEndMessage(const CaptureOutcome& outcome);

// What a product capture's download needs before it may start. The unattended run refuses a
// product an earlier run archived or a folder another page of the run wrote.
struct Admission {
  RefusalCode refusal = RefusalCode::None;  // None: go ahead
  Message message;
};

// What one capture tells whoever asked for it. Every call comes on the main thread, from the
// main loop, never from inside CaptureEngine::Start: progress and failed items while it runs,
// and Ended exactly once, unless the request was cancelled (then nothing more).
class CaptureEvents {
 public:
  virtual ~CaptureEvents() = default;
  virtual void Progress(int /*done*/, int /*total*/) {}
  virtual void ItemFailed(const FailedItem& /*item*/) {}
  // A product's folder is ready and its download about to start; `outcome` holds the folder,
  // shop, product id and title.
  virtual Admission Admit(const CaptureOutcome& /*outcome*/) { return {}; }
  virtual void Ended(const CaptureOutcome& outcome) = 0;
};

// What the engine works through. The referenced objects outlive the engine.
struct CaptureEnginePorts {
  BrowserHost& browser;
  // Runs `call` on the main thread from the main loop after `milliseconds`. Any thread.
  std::function<void(int milliseconds, std::function<void()> call)> schedule;
  // The video playlist the response capture has recorded for the view's page, if any.
  std::function<std::optional<VideoPlaylist>()> videoPlaylist;
  // Starts the download worker for `job` on a thread of its own, with the front end's progress
  // and messages; `ended` is called on the worker's thread once the worker has returned.
  // False when no thread could be made.
  std::function<bool(CaptureJob job, std::function<void(WorkerEnd)> ended)> startWorker;
  // Makes the Tmall QR script runner the job of the page at `pageAddress` carries; may be
  // empty or give null.
  std::function<std::shared_ptr<QrScriptRunner>(const std::string& pageAddress)> qrRunner;
};

// The engine's bounds. The defaults are the program's; tests shorten them.
struct CaptureTiming {
  // A shop's script that has not answered by then ends its capture unanswered.
  std::chrono::milliseconds scriptBound{30000};
  // How long a capture whose download has ended still waits for the answer of the QR script
  // its download asked for (which the download does not wait for), so a QR failure counts.
  std::chrono::milliseconds qrAnswerBound{5000};
  std::chrono::milliseconds qrPoll{100};
};

// Captures what one browser view shows: a product (the shop's product script, the product
// folder, the download worker) or a page of comments (the comment script and its file).
//
// A capture is asked for with a request (a value) and ends exactly once with a typed outcome
// (CaptureEvents::Ended): completed, stopped, refused (with its code and message), not loaded
// (the load the request names failed, or the view has moved on to another) or unanswered (the
// shop's script did not answer within its bound). Only one product capture of the view runs at
// a time (Busy); a second is refused. Comment captures do not wait for it.
//
// Main thread only; the worker it starts reports from its own thread through the engine, which
// hands everything to the main thread. A worker may outlive the engine: what it reports then
// goes nowhere.
class CaptureEngine {
 public:
  using Ticket = std::uint64_t;

  CaptureEngine(CaptureEnginePorts ports, const ScriptTable& scripts, CaptureTiming timing = {});
  ~CaptureEngine();
  CaptureEngine(const CaptureEngine&) = delete;
  CaptureEngine& operator=(const CaptureEngine&) = delete;

  // Starts a capture; its events go to `events`. The returned ticket names it for Stop and
  // Cancel.
  Ticket Start(CaptureRequest request, std::shared_ptr<CaptureEvents> events);

  // Stops the capture: a download stops after its current item, a script is no longer waited
  // for; it ends stopped (a capture past its download ends as it would have).
  void Stop(Ticket ticket);

  // Nobody waits for the capture any more: it reports nothing more, and nothing of it is
  // written later (a running download is stopped; the view is free again once it has ended).
  void Cancel(Ticket ticket);

  // A product capture of the view runs.
  bool Busy() const { return busy_; }

 private:
  enum class Stage { Script, Download, QrWait };
  struct Capture;
  class Reports;

  void EndWith(Ticket ticket, CaptureOutcome outcome);
  void EndLater(Ticket ticket, CaptureOutcome outcome);
  bool LoadGone(const CaptureRequest& request) const;
  CaptureOutcome NotLoaded() const;
  void ScriptAnswered(Ticket ticket, const ScriptResult& result);
  void ProductAnswered(Ticket ticket, Capture& capture, const ScriptResult& result);
  void WorkerEnded(Ticket ticket, WorkerEnd end);
  void WaitForQrAnswer(Ticket ticket);
  // The download and its QR step are over: the record is written when asked for, and the
  // capture ends.
  void FinishProduct(Ticket ticket);
  void ScriptBoundReached(Ticket ticket);
  // Removes a capture; the view is free again when it held it.
  void Forget(Ticket ticket);
  Capture* Find(Ticket ticket);
  // Runs `call` with the engine after `milliseconds`, unless it is gone by then.
  void Later(int milliseconds, std::function<void(CaptureEngine&)> call);

  CaptureEnginePorts ports_;
  const ScriptTable& scripts_;
  CaptureTiming timing_;
  bool busy_ = false;
  Ticket next_ = 0;
  std::map<Ticket, std::unique_ptr<Capture>> captures_;
  // What is scheduled or runs on another thread holds this weakly: null once the engine is
  // gone.
  std::shared_ptr<CaptureEngine*> self_;
};

}  // namespace trawlbox
