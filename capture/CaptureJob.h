// The job a capture hands its download worker: what to save, where, and whom to tell.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/MessageBox.h"
#include "capture/CaptureOutcome.h"
#include "capture/PlaylistToCome.h"
#include "capture/ProductRecord.h"
#include "capture/download/VideoFetch.h"
#include "capture/shops/ShopSite.h"
#include "settings/DownloadSettings.h"

namespace trawlbox {

// Runs the Tmall QR script in the page of the capture's browser view. The worker calls
// RunQrScript from its own thread and does not wait; the implementation hands the request to
// the UI thread, runs the script there and calls `completion` on the UI thread with the
// script's result and a message box host usable on that thread. When the view is gone the
// completion may simply never be called.
class QrScriptRunner {
 public:
  using Completion = std::function<void(const ScriptResult& result, MessageBoxHost& messages)>;
  virtual ~QrScriptRunner() = default;
  virtual void RunQrScript(const std::string& script, Completion completion) = 0;
};

// What a running capture tells the engine that started it. Any thread; the engine hands each
// report to the main thread, and drops it when nobody waits for the capture any more.
class CaptureReports {
 public:
  virtual ~CaptureReports() = default;
  virtual void ItemFailed(FailedItem item) = 0;
  virtual void Progress(int done, int total) = 0;
  // A file of the capture is in place under its final name.
  virtual void ItemSaved(SavedFile /*file*/) {}
};

// Everything the download worker receives for one product capture. Made by the engine on
// the UI thread and then owned by the worker; it holds copies only, apart from the stop flag
// and the reports, which are kept alive by shared ownership so that a worker that outlives its
// window never touches freed memory.
struct CaptureJob {
  // The address of the page the capture was asked for (messages name it).
  std::string pageAddress;
  // Used only to run the Tmall QR script; may be null (the QR script is then not run).
  std::shared_ptr<QrScriptRunner> qrRunner;
  ShopSite site = ShopSite::Unsupported;
  std::int32_t totalCount = 0;
  std::string folder;  // the product folder: save location + "/" + folder name
  ProductRecord record;
  std::string qrScript;  // the text of the shop's QR code script; empty when it has none
  // The playlist the page's player fetched, for a main video the page does not name.
  std::optional<VideoPlaylist> videoPlaylist;
  // When set, the player had not asked for its playlist yet when the capture started: the main
  // video step waits for what comes (a playlist that comes replaces `videoPlaylist`).
  std::shared_ptr<PlaylistToCome> playlistToCome;
  CaptureOptions options;  // the categories to save (and the save settings they came with)
  // Set by the progress dialog when the user stops the capture; read at the stop checks.
  std::shared_ptr<std::atomic<bool>> stopFlag;
  // Where failed items and progress are reported; may be null (nothing is reported).
  std::shared_ptr<CaptureReports> reports;
};

}  // namespace trawlbox
