// The capture engine: one product or comment capture from request to outcome.
#include "capture/CaptureEngine.h"

#include <chrono>

#include "base/TemporaryFiles.h"
#include "capture/CaptureFolder.h"
#include "capture/CommentCapture.h"
#include "capture/ProductJson.h"
#include "capture/TotalCount.h"
#include "capture/shops/ShopRegistry.h"

namespace trawlbox {
namespace {

constexpr const char* kBusyText = "还在采集中！";
constexpr const char* kWorkerNotStartedText = "创建下载线程失败";
constexpr const char* kQrUnansweredMessage = "二维码: no answer within 5 s";

// The QR code steps of one download: how many still wait for their answer, and whether the
// capture stopped waiting for them (a later answer is then dropped).
struct QrSteps {
  // Raised before a request goes to the wrapped runner and lowered only after its completion has
  // run or been skipped. WaitForQrAnswer reads it on the main thread; it is atomic because the
  // completions that change it are the runner's.
  std::atomic<int> pending{0};
  // Set by WaitForQrAnswer once its bound has passed, by Cancel, and by the engine's destructor. A
  // completion arriving after that is swallowed.
  std::atomic<bool> givenUp{false};
};

// Counts the QR script requests of one download whose completion has not run yet.
class CountingQrRunner final : public QrScriptRunner {
 public:
  // The engine wraps the job's runner in this, so the worker's QR requests are counted in the same
  // QrSteps the Capture polls after the download.
  CountingQrRunner(std::shared_ptr<QrScriptRunner> inner, std::shared_ptr<QrSteps> steps)
      : inner_(std::move(inner)), steps_(std::move(steps)) {}
  void RunQrScript(const std::string& script, Completion completion) override {
    // The count goes up before the inner call. A completion that runs synchronously inside
    // RunQrScript therefore brings it back to zero and never below.
    ++steps_->pending;
    inner_->RunQrScript(script, [completion = std::move(completion), steps = steps_](
                                    const ScriptResult& result, MessageBoxHost& messages) {
      // An answer after the capture was given up on belongs to no capture: it writes nothing
      // and counts for nobody.
      if (!steps->givenUp) completion(result, messages);
      // The count drops after the completion, so polling never sees zero while a completion is
      // still writing its result.
      --steps->pending;
    });
  }

 private:
  std::shared_ptr<QrScriptRunner> inner_;
  std::shared_ptr<QrSteps> steps_;
};

// The record's product id: its text, or a number's digits.
std::string ProductIdOf(const ProductRecord& record) {
  // Text wins. Otherwise an integer id is turned into its digits, so 12345 gives "12345". A
  // missing, fractional or string-less id gives an empty id.
  if (record.HasText(product_field::kItemId)) return record.Text(product_field::kItemId);
  const nlohmann::json& json = record.Json();
  if (json.is_object()) {
    const auto it = json.find(product_field::kItemId);
    if (it != json.end() && it->is_number_integer()) return it->dump();
  }
  return {};
}

}  // namespace

Message ProductEndMessage(const CaptureOutcome& outcome) {
  if (outcome.failedItems.empty()) {
    return Message{kProductDoneText, kHintTitle, MessageIcon::Information, MessageButtons::Ok};
  }
  // The failed count goes between the two fixed texts and the folder path is appended, so two
  // failed items into folder F show "2" and F.
  return Message{"商品信息不完整：" + std::to_string(outcome.failedItems.size()) +
                     "项未能保存。\n文件夹：" + outcome.folder,
                 kHintTitle, MessageIcon::Warning, MessageButtons::Ok};
}

// Per-ticket state, owned by captures_ and destroyed by Forget. Reports, timers and browser
// callbacks reach it only through Find, so nothing holds a pointer to it across the main loop.
struct CaptureEngine::Capture {
  CaptureRequest request;
  // EndWith moves this out before forgetting the capture, so Ended is delivered at most once.
  std::shared_ptr<CaptureEvents> events;  // null once cancelled
  Stage stage = Stage::Script;
  // Set only for a product capture that Start admitted. Forget frees busy_ only for the capture
  // holding this flag.
  bool holdsView = false;  // the view's one product capture
  CaptureOutcome outcome;  // what is known so far
  // The same flag goes into the job, so Stop, Cancel and the destructor reach the worker on its
  // own thread.
  std::shared_ptr<std::atomic<bool>> stopFlag = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<QrSteps> qrSteps;
  // Multiplied by qrPoll and compared with qrAnswerBound.
  int qrPolls = 0;  // looks at the QR steps since the download ended
  // The product's record and the page it came from, for the JSON record.
  std::optional<ProductRecord> record;
  std::string pageAddress;
};

// The worker's reports, handed to the main thread; nothing arrives once the engine is gone or
// the capture is cancelled or over.
class CaptureEngine::Reports final : public CaptureReports {
 public:
  Reports(std::weak_ptr<CaptureEngine*> engine, Ticket ticket,
          std::function<void(int, std::function<void()>)> schedule)
      : engine_(std::move(engine)), ticket_(ticket), schedule_(std::move(schedule)) {}

  void ItemFailed(FailedItem item) override {
    Post([item = std::move(item)](Capture& capture) {
      // The item is recorded even for a cancelled capture whose download still runs; only the
      // event needs a listener.
      capture.outcome.failedItems.push_back(item);
      if (capture.events) capture.events->ItemFailed(item);
    });
  }
  void Progress(int done, int total) override {
    Post([done, total](Capture& capture) {
      if (capture.events) capture.events->Progress(done, total);
    });
  }
  void ItemSaved(SavedFile file) override {
    // Saved files only go into the outcome; no event announces them.
    Post(
        [file = std::move(file)](Capture& capture) { capture.outcome.savedFiles.push_back(file); });
  }

 private:
  void Post(std::function<void(Capture&)> call) {
    // The call runs with delay 0 on the main thread. It is dropped when the engine is destroyed
    // (pointer expired or nulled) or the ticket has ended.
    schedule_(0, [engine = engine_, ticket = ticket_, call = std::move(call)] {
      const auto self = engine.lock();
      if (!self || !*self) return;
      if (Capture* capture = (*self)->Find(ticket)) call(*capture);
    });
  }

  std::weak_ptr<CaptureEngine*> engine_;
  Ticket ticket_;
  std::function<void(int, std::function<void()>)> schedule_;
};

CaptureEngine::CaptureEngine(CaptureEnginePorts ports, const ScriptTable& scripts,
                             CaptureTiming timing)
    : ports_(std::move(ports)),
      scripts_(scripts),
      timing_(timing),
      self_(std::make_shared<CaptureEngine*>(this)) {}

CaptureEngine::~CaptureEngine() {
  *self_ = nullptr;
  // Running downloads stop; what they still report goes nowhere.
  for (auto& [ticket, capture] : captures_) {
    capture->stopFlag->store(true);
    if (capture->qrSteps) capture->qrSteps->givenUp = true;
  }
}

CaptureEngine::Capture* CaptureEngine::Find(Ticket ticket) {
  const auto it = captures_.find(ticket);
  return it == captures_.end() ? nullptr : it->second.get();
}

void CaptureEngine::Later(int milliseconds, std::function<void(CaptureEngine&)> call) {
  ports_.schedule(milliseconds, [weak = std::weak_ptr(self_), call = std::move(call)] {
    const auto self = weak.lock();
    if (self && *self) call(**self);
  });
}

bool CaptureEngine::LoadGone(const CaptureRequest& request) const {
  // A load number of 0 means the request names no load, so such a request is never gone. Otherwise
  // the capture is gone when the view has moved to another load, or the named load failed.
  return request.load != 0 &&
         (ports_.browser.LoadNumber() != request.load || ports_.browser.LoadFailed());
}

CaptureOutcome CaptureEngine::NotLoaded() const {
  CaptureOutcome outcome = OutcomeOf(OutcomeKind::NotLoaded);
  outcome.message.text =
      ports_.browser.LoadFailed() ? ports_.browser.LoadError() : "the view shows another page";
  return outcome;
}

CaptureEngine::Ticket CaptureEngine::Start(CaptureRequest request,
                                           std::shared_ptr<CaptureEvents> events) {
  // Tickets start at 1 and only grow, so a finished ticket is never reused.
  const Ticket ticket = ++next_;
  auto capture = std::make_unique<Capture>();
  capture->request = std::move(request);
  capture->events = std::move(events);
  // The reference stays valid after emplace: the map holds the Capture through a unique_ptr, and
  // moving that pointer leaves the object in place.
  const CaptureRequest& asked = capture->request;
  const bool product = asked.kind == CaptureKind::Product;
  // The capture is stored before any check, because the refusals below end it through EndLater,
  // which must find it. Ending later keeps Ended from running inside Start.
  captures_.emplace(ticket, std::move(capture));

  const ShopSite site = ClassifyAddress(asked.address);
  if (site == ShopSite::Unsupported) {
    EndLater(ticket, RefusalOf(RefusalCode::Unsupported,
                               Message{kUnsupportedPageText, kHintTitle,
                                       product ? MessageIcon::Warning : MessageIcon::Error}));
    return ticket;
  }
  if (LoadGone(asked)) {
    EndLater(ticket, NotLoaded());
    return ticket;
  }
  if (product) {
    // The busy check comes after the page and load checks and applies only to products; comment
    // captures run beside a product capture.
    if (busy_) {
      EndLater(ticket,
               RefusalOf(RefusalCode::Busy, Message{kBusyText, kHintTitle, MessageIcon::Warning}));
      return ticket;
    }
    busy_ = true;
    Find(ticket)->holdsView = true;
  }
  Find(ticket)->outcome.shop = site;
  const ScriptKind script = product ? ScriptKind::Product : ScriptKind::Comments;
  // The answer is taken from the main loop, not inside the browser's completion.
  ports_.browser.RunScript(
      scripts_.Text(site, script),
      [weak = std::weak_ptr(self_), ticket, schedule = ports_.schedule](ScriptResult result) {
        schedule(0, [weak, ticket, result = std::move(result)] {
          const auto self = weak.lock();
          if (self && *self) (*self)->ScriptAnswered(ticket, result);
        });
      });
  // With the default 30000 ms bound, an answer that arrived first has moved the stage on or ended
  // the capture, so ScriptBoundReached then does nothing.
  Later(static_cast<int>(timing_.scriptBound.count()),
        [ticket](CaptureEngine& engine) { engine.ScriptBoundReached(ticket); });
  return ticket;
}

void CaptureEngine::ScriptBoundReached(Ticket ticket) {
  const Capture* capture = Find(ticket);
  if (capture && capture->stage == Stage::Script)
    EndWith(ticket, OutcomeOf(OutcomeKind::Unanswered));
}

void CaptureEngine::ScriptAnswered(Ticket ticket, const ScriptResult& result) {
  Capture* capture = Find(ticket);
  // The load is checked again below, because the view may have changed while the script ran.
  if (!capture || capture->stage != Stage::Script) return;  // ended, stopped or cancelled
  if (LoadGone(capture->request)) {
    EndWith(ticket, NotLoaded());
    return;
  }
  if (capture->request.kind == CaptureKind::Product) {
    ProductAnswered(ticket, *capture, result);
    return;
  }
  const CaptureOptions& options = capture->request.options;
  CommentRecordRequest json;
  json.write = options.writeJson;
  json.pageAddress =
      capture->request.origin.empty() ? capture->request.address : capture->request.origin;
  json.site = capture->outcome.shop;
  // The comment outcome comes wholly from SaveCommentPage; only the classified shop is copied into
  // it.
  CaptureOutcome outcome =
      SaveCommentPage(result, SaveSettings{options.saveLocation, options.subfolderRule}, json);
  outcome.shop = capture->outcome.shop;
  EndWith(ticket, std::move(outcome));
}

void CaptureEngine::ProductAnswered(Ticket ticket, Capture& capture, const ScriptResult& result) {
  const ParsedProduct parsed = ParseProductResult(result);
  // A record-less result ends the capture refused; its loginWall flag picks between the two
  // refusal codes.
  if (!parsed.record) {
    EndWith(ticket,
            RefusalOf(parsed.loginWall ? RefusalCode::LoginWall : RefusalCode::NoProductData,
                      parsed.refusal));
    return;
  }
  const CaptureOptions& options = capture.request.options;
  KeptMessage kept;
  const auto folder = PrepareProductFolder(
      SaveSettings{options.saveLocation, options.subfolderRule}, *parsed.record, kept);
  // An empty title with a subfolder rule is the case PrepareProductFolder refuses before creating
  // anything, so it counts as missing product data. Any other failure is a folder that could not
  // be made. kept holds the message that would otherwise have been shown.
  if (!folder) {
    const RefusalCode code =
        parsed.record->Text(product_field::kTitle).empty() && !options.subfolderRule.empty()
            ? RefusalCode::NoProductData
            : RefusalCode::FolderNotCreated;
    EndWith(ticket, RefusalOf(code, kept.kept));
    return;
  }
  capture.outcome.folder = *folder;
  capture.outcome.productId = ProductIdOf(*parsed.record);
  capture.outcome.title = parsed.record->Text(product_field::kTitle);
  if (capture.events) {
    // Skipped for a cancelled capture. A refusal ends it with a copy of the outcome, which keeps
    // the folder, id and title beside the refusal code.
    const Admission admission = capture.events->Admit(capture.outcome);
    if (admission.refusal != RefusalCode::None) {
      CaptureOutcome refused = capture.outcome;
      refused.kind = OutcomeKind::Refused;
      refused.refusal = admission.refusal;
      refused.message = admission.message;
      EndWith(ticket, std::move(refused));
      return;
    }
  }

  CaptureJob job;
  job.pageAddress =
      capture.request.origin.empty() ? capture.request.address : capture.request.origin;
  job.qrRunner = ports_.qrRunner ? ports_.qrRunner(job.pageAddress) : nullptr;
  if (job.qrRunner) {
    capture.qrSteps = std::make_shared<QrSteps>();
    // The job gets the counting wrapper, so WaitForQrAnswer can see requests whose answer is still
    // owed.
    job.qrRunner = std::make_shared<CountingQrRunner>(std::move(job.qrRunner), capture.qrSteps);
  }
  job.site = capture.outcome.shop;
  job.totalCount = ComputeTotalCount(*parsed.record, options);
  job.folder = *folder;
  job.record = *parsed.record;
  job.qrScript = scripts_.Text(job.site, ScriptKind::QrCode);
  if (ports_.videoPlaylist) job.videoPlaylist = ports_.videoPlaylist();
  job.playlistToCome = capture.request.playlistToCome;
  job.options = options;
  job.stopFlag = capture.stopFlag;
  // The job is moved into the worker, so FinishProduct's JSON record takes the record and page
  // address from these copies.
  capture.record = job.record;
  capture.pageAddress = job.pageAddress;
  job.reports = std::make_shared<Reports>(self_, ticket, ports_.schedule);
  // Files an earlier capture into this folder left half-written are not this capture's.
  RemoveLeftoverTemporaryFiles(job.folder);
  // The stage is set before the worker starts, so the worker's posted end finds Download.
  capture.stage = Stage::Download;
  // Called on the worker's thread; it only posts the end to the main loop with the ticket.
  auto ended = [weak = std::weak_ptr(self_), ticket, schedule = ports_.schedule](WorkerEnd end) {
    schedule(0, [weak, ticket, end] {
      const auto self = weak.lock();
      if (self && *self) (*self)->WorkerEnded(ticket, end);
    });
  };
  if (!ports_.startWorker(std::move(job), std::move(ended))) {
    capture.stage = Stage::Script;
    EndWith(ticket, RefusalOf(RefusalCode::WorkerNotStarted,
                              Message{kWorkerNotStartedText, kHintTitle, MessageIcon::Error}));
  }
}

void CaptureEngine::WorkerEnded(Ticket ticket, WorkerEnd end) {
  Capture* capture = Find(ticket);
  if (!capture || capture->stage != Stage::Download) return;
  // Cancel kept this capture only to hold the view during the download; forgetting it now frees
  // busy_.
  if (!capture->events) {  // cancelled: the view is free now that the download has ended
    Forget(ticket);
    return;
  }
  capture->outcome.kind =
      end == WorkerEnd::Completed ? OutcomeKind::Completed : OutcomeKind::Stopped;
  capture->stage = Stage::QrWait;
  WaitForQrAnswer(ticket);
}

void CaptureEngine::WaitForQrAnswer(Ticket ticket) {
  Capture* capture = Find(ticket);
  if (!capture || capture->stage != Stage::QrWait) return;
  if (capture->qrSteps && capture->qrSteps->pending > 0) {
    // With qrPoll 100 and qrAnswerBound 5000, polls 0 to 49 give 0 to 4900 ms and reschedule. The
    // call that counts 50 gives 5000 ms, which is not below the bound, so the wait gives up after
    // about 5 s.
    if (capture->qrPolls++ * timing_.qrPoll < timing_.qrAnswerBound) {
      Later(static_cast<int>(timing_.qrPoll.count()),
            [ticket](CaptureEngine& engine) { engine.WaitForQrAnswer(ticket); });
      return;
    }
    // Without its answer the product's QR picture is missing: the capture is not complete.
    capture->qrSteps->givenUp = true;
    FailedItem item{
        "qrcode",       0, "", "the QR code step did not answer within 5 s", kQrUnansweredMessage,
        /*shown=*/false};
    capture->outcome.failedItems.push_back(item);
    if (capture->events) capture->events->ItemFailed(item);
  }
  // From the main loop: what the QR step's answer reported comes first.
  Later(0, [ticket](CaptureEngine& engine) { engine.FinishProduct(ticket); });
}

void CaptureEngine::FinishProduct(Ticket ticket) {
  Capture* ending = Find(ticket);
  if (!ending) return;
  CaptureOutcome& outcome = ending->outcome;
  if (ending->request.options.writeJson && ending->record) {
    ProductJsonSource source{ending->pageAddress, outcome.shop, *ending->record, outcome,
                             std::chrono::system_clock::now()};
    // The record is written from the outcome so far, so it lists the items that failed during the
    // download and the QR wait.
    outcome.recordFile = WriteProductJson(source);
    if (outcome.recordFile.empty()) {
      FailedItem item{"record",       0, "", kNotWrittenReason, kProductJsonFailedText,
                      /*shown=*/false};
      outcome.failedItems.push_back(item);
      if (ending->events) ending->events->ItemFailed(item);
    }
  }
  // Only a completed capture gets the end message. A stopped one keeps the message its outcome
  // already had.
  if (outcome.kind == OutcomeKind::Completed) outcome.message = ProductEndMessage(outcome);
  CaptureOutcome ended = std::move(outcome);
  EndWith(ticket, std::move(ended));
}

void CaptureEngine::EndLater(Ticket ticket, CaptureOutcome outcome) {
  Later(0, [ticket, outcome = std::move(outcome)](CaptureEngine& engine) mutable {
    engine.EndWith(ticket, std::move(outcome));
  });
}

void CaptureEngine::EndWith(Ticket ticket, CaptureOutcome outcome) {
  Capture* capture = Find(ticket);
  if (!capture) return;
  // Fills in what a bare outcome lacks. For example, a stopped outcome from OutcomeOf has no shop
  // and no items, so the classified shop and the items reported during the download are kept.
  if (outcome.shop == ShopSite::Unsupported) outcome.shop = capture->outcome.shop;
  if (outcome.failedItems.empty()) outcome.failedItems = capture->outcome.failedItems;
  const std::shared_ptr<CaptureEvents> events = std::move(capture->events);
  // The capture is forgotten before Ended. A Stop or Cancel from inside Ended then finds nothing,
  // and busy_ is already free for a new product capture.
  Forget(ticket);
  if (events) events->Ended(outcome);
}

void CaptureEngine::Forget(Ticket ticket) {
  const auto it = captures_.find(ticket);
  if (it == captures_.end()) return;
  if (it->second->holdsView) busy_ = false;
  captures_.erase(it);
}

void CaptureEngine::Stop(Ticket ticket) {
  Capture* capture = Find(ticket);
  if (!capture) return;
  switch (capture->stage) {
    case Stage::Script:
      EndWith(ticket, OutcomeOf(OutcomeKind::Stopped));
      return;
    case Stage::Download:
      // Nothing ends here; WorkerEnded ends the capture once the worker has seen the flag and
      // returned.
      capture->stopFlag->store(true);  // the worker's end ends the capture
      return;
    case Stage::QrWait:
      return;  // ends by itself within its bound
  }
}

void CaptureEngine::Cancel(Ticket ticket) {
  Capture* capture = Find(ticket);
  if (!capture) return;
  // With events gone, any report still in flight changes only the outcome, and the ending paths
  // announce nothing.
  capture->events.reset();
  if (capture->qrSteps) capture->qrSteps->givenUp = true;
  if (capture->stage == Stage::Download) {
    // The capture stays in the map so holdsView keeps busy_ set; WorkerEnded forgets it.
    capture->stopFlag->store(true);  // the view stays taken until the download has ended
    return;
  }
  Forget(ticket);
}

}  // namespace trawlbox
