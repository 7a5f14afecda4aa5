#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/MessageBox.h"
#include "capture/BrowserHost.h"
#include "capture/CaptureJob.h"
#include "capture/ScriptTable.h"
#include "capture/ShopSite.h"
#include "settings/DownloadSettings.h"

namespace trawlbox {

// Everything the controller works through. The referenced objects outlive the controller.
struct CaptureControllerPorts {
  BrowserHost& browser;
  // Message boxes on the UI thread.
  MessageBoxHost& messages;
  // The settings panel's controls.
  DownloadSettingControls& panel;
  // The address bar's text at this moment.
  std::function<std::string()> addressText;
  // Queues work for the main window's thread (its deferred-call queue).
  std::function<void(std::function<void()>)> postDeferred;
  // The main window's capture busy flag, shared with the worker.
  std::shared_ptr<std::atomic<bool>> busy;
  // A copy of the video segments the response capture has collected for the current page.
  std::function<std::vector<std::string>()> videoSegments;
  // Starts the progress dialog and then the download worker on a thread of its own; returns
  // false when the worker thread could not be created (the dialog then stays open).
  std::function<bool(CaptureJob job)> startCapture;
  // Makes the Tmall QR script runner the job carries (may give null).
  std::function<std::shared_ptr<QrScriptRunner>()> qrRunner;
  // The settings file the product command rewrites.
  IniStore config = ConfigStore();
  // False for a run whose settings are not the user's saved choices: nothing is stored.
  bool storeSettings = true;
};

// Turns the two collect commands into captures. The product command validates and stores
// the settings, classifies the page, refuses while another capture runs, and runs the shop's
// product script; its result is carried, in a deferred call, through parsing, the product
// folder and the start of the progress dialog and the download worker. The comment command
// validates, classifies and runs the comment script, whose result becomes a comment file.
// UI thread only.
class CaptureController {
 public:
  CaptureController(CaptureControllerPorts ports, const ScriptTable& scripts);
  ~CaptureController();

  // Asked when a command's script answers; false: whoever gave the command has given up on
  // it, and the late answer is dropped without a message, a folder, a file or a change to the
  // busy flag (which by then may be another command's). Empty: always wanted.
  using StillWanted = std::function<bool()>;

  // `command` is handed on to the job the command makes (CaptureJob::command).
  void CollectProduct(std::uint64_t command = 0, StillWanted wanted = {});
  // `done`, when given, runs once the comment command has ended in any way.
  void CollectComments(std::function<void()> done = {}, StillWanted wanted = {});

 private:
  struct ProductRequest {
    ShopSite site;
    CaptureOptions options;
    std::uint64_t command = 0;
    StillWanted wanted;
  };
  void CompleteProduct(const ProductRequest& request, const ScriptResult& result);

  CaptureControllerPorts ports_;
  const ScriptTable& scripts_;
  // Completions that arrive after the controller is gone do nothing.
  std::shared_ptr<CaptureController*> self_;
};

}  // namespace trawlbox
