/*
 * Runs the product and comment commands of one view. Each checks the panel's save settings and
 * that the address belongs to a supported shop, runs the shop's script in the browser, and
 * finishes in a deferred call once the result arrives. The product path sets the view's busy flag
 * before its script runs. The flag is cleared on each refusal or failed start, and passed to the
 * worker through the job. The destructor sets self_ to null, so a late script result finds no
 * controller.
 */
#include "capture/CaptureController.h"

#include "capture/CaptureFolder.h"
#include "capture/CommentCapture.h"
#include "capture/ShopRegistry.h"
#include "capture/TotalCount.h"

namespace trawlbox {
namespace {
constexpr const char* kUnsupportedPage = "当前网页暂不支持";
}  // namespace

CaptureController::CaptureController(CaptureControllerPorts ports, const ScriptTable& scripts)
    : ports_(std::move(ports)),
      scripts_(scripts),
      self_(std::make_shared<CaptureController*>(this)) {}

CaptureController::~CaptureController() { *self_ = nullptr; }

void CaptureController::CollectProduct(std::uint64_t command, StillWanted wanted) {
  const auto settings = ValidateSaveSettings(ports_.panel, ports_.messages);
  // Invalid settings end the command before anything is stored or the busy flag is touched.
  if (!settings) return;
  // Stored before the page is looked at: the settings are kept even when no capture starts.
  const CaptureOptions options =
      ports_.storeSettings
          ? StoreDownloadSettings(ports_.panel, settings->saveLocation, settings->subfolderRule,
                                  ports_.config)
          : ReadCaptureOptions(ports_.panel, settings->saveLocation, settings->subfolderRule);
  const ShopSite site = ClassifyAddress(ports_.addressText());
  if (site == ShopSite::Unsupported) {
    ports_.messages.Show(Message{kUnsupportedPage, kHintTitle, MessageIcon::Warning});
    return;
  }
  // exchange sets the flag and returns its old value in one step, so a command given while another
  // runs is refused without taking the flag over.
  if (ports_.busy->exchange(true)) {
    ports_.messages.Show(Message{"还在采集中！", kHintTitle, MessageIcon::Warning});
    return;
  }
  const ProductRequest request{site, options, command, std::move(wanted)};
  std::weak_ptr<CaptureController*> weak = self_;
  // Copies of postDeferred and busy are captured instead of ports_, since the callbacks may run
  // after the controller is gone.
  auto postDeferred = ports_.postDeferred;
  auto busy = ports_.busy;
  ports_.browser.RunScript(scripts_.Text(ProductScriptId(site)),
                           [weak, request, postDeferred, busy](ScriptResult result) {
                             postDeferred([weak, request, busy, result = std::move(result)] {
                               const auto self = weak.lock();
                               if (self && *self) {
                                 (*self)->CompleteProduct(request, result);
                               } else {
                                 // Without a controller, the flag is still cleared; otherwise the
                                 // view would stay busy with no capture running.
                                 busy->store(false);
                               }
                             });
                           });
}

void CaptureController::CompleteProduct(const ProductRequest& request, const ScriptResult& result) {
  // A command the lane has given up on returns here without writing anything or clearing the busy
  // flag.
  if (request.wanted && !request.wanted()) return;
  const ParsedProduct parsed = ParseProductResult(result);
  if (!parsed.record) {
    ports_.messages.Show(parsed.refusal);
    ports_.busy->store(false);
    return;
  }
  const SaveSettings settings{request.options.saveLocation, request.options.subfolderRule};
  const auto folder = PrepareProductFolder(settings, *parsed.record, ports_.messages);
  if (!folder) {
    ports_.busy->store(false);
    return;
  }

  CaptureJob job;
  job.busyFlag = ports_.busy;
  job.qrRunner = ports_.qrRunner ? ports_.qrRunner() : nullptr;
  job.site = request.site;
  job.totalCount = ComputeTotalCount(*parsed.record, request.options);
  job.folder = *folder;
  job.record = *parsed.record;
  job.qrScript = scripts_.Text(QrCodeScriptId());
  job.videoSegments = ports_.videoSegments();
  job.options = request.options;
  job.stopFlag = std::make_shared<std::atomic<bool>>(false);
  job.command = request.command;
  // Only a failed start clears the flag here; after a start, the job holds it through busyFlag.
  if (!ports_.startCapture(std::move(job))) {
    ports_.messages.Show(Message{"创建下载线程失败", kHintTitle, MessageIcon::Error});
    ports_.busy->store(false);
  }
}

void CaptureController::CollectComments(std::function<void()> done, StillWanted wanted) {
  const auto settings = ValidateSaveSettings(ports_.panel, ports_.messages);
  if (!settings) {
    if (done) done();
    return;
  }
  const ShopSite site = ClassifyAddress(ports_.addressText());
  if (site == ShopSite::Unsupported) {
    ports_.messages.Show(Message{kUnsupportedPage, kHintTitle, MessageIcon::Error});
    if (done) done();
    return;
  }
  std::weak_ptr<CaptureController*> weak = self_;
  auto postDeferred = ports_.postDeferred;
  const SaveSettings saved = *settings;
  ports_.browser.RunScript(scripts_.Text(CommentScriptId(site)),
                           [weak, saved, postDeferred, done, wanted](ScriptResult result) {
                             postDeferred([weak, saved, done, wanted, result = std::move(result)] {
                               const auto self = weak.lock();
                               // The comment path sets no busy flag. done is called in every case,
                               // including when the controller is gone or the command is no longer
                               // wanted, so the caller always learns that the command ended.
                               if (self && *self && (!wanted || wanted())) {
                                 RunCommentCapture(result, saved, (*self)->ports_.messages);
                               }
                               if (done) done();
                             });
                           });
}

}  // namespace trawlbox
