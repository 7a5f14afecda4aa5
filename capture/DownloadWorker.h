// The download worker: saves a product's files one category after another.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/MessageBox.h"
#include "capture/CaptureJob.h"
#include "capture/download/Downloader.h"
#include "capture/download/VideoRemuxer.h"

namespace trawlbox {

// The message that ends a product capture that went through.
inline constexpr const char* kProductDoneText = "商品信息采集完毕";

// How the worker's run ended: every item settled, or stopped on the stop flag.
enum class WorkerEnd { Completed, Stopped };

// The progress dialog as the download worker sees it. The dialog is shown before the worker
// starts; once it has ended (closed by the user or with its window) the calls do nothing.
// Every method is called from the worker thread and returns only after it has taken effect in
// the dialog.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // Shows `done` of `total` steps. Does nothing when the dialog is not (or no longer) shown.
  virtual void ReportProgress(int done, int total) = 0;
  // Ends the dialog as if it had ended itself. Does nothing when it no longer exists.
  virtual void CloseProgressDialog() = 0;
};

// The worker's waits. The defaults are the program's; tests shorten them.
struct WorkerTiming {
  std::chrono::milliseconds tmallQrDelay{1000};
};

// What the worker talks through besides its job. The referenced objects outlive the run.
// `messages` is called from the worker thread and blocks until the user dismissed the box.
// `remuxer`, when given, outlives the run too and is called from the worker thread.
struct WorkerPorts {
  ProgressSink& progress;
  MessageBoxHost& messages;
  Downloader& downloader;
  WorkerTiming timing = {};
  VideoRemuxer* remuxer = nullptr;
};

// Saves the product of `job` into its folder, item after item, in this order: metadata file,
// QR code, main pictures, variant pictures, description pictures and videos, main video,
// product parameter file. The items of one list (and the segments of a video) are fetched
// several at once, but settled in list order: files take their names, messages are shown and
// progress is reported one item after the other, as if fetched one at a time. Reports one
// progress step per item and stops quietly after the item in progress once the stop flag is
// set (a download that the stop cut short is not reported as a failure, no file of an item
// not yet settled is kept, and a video it cut short is not kept). Each item that fails shows
// its message and is reported to the job's reports, as is each progress step. A main video
// whose playlist is still to come (CaptureJob::playlistToCome) is waited for when its turn
// comes, after the pictures; the stop flag ends that wait too. Runs on the worker thread;
// returns when the capture is complete or stopped, and which.
WorkerEnd RunDownloadWorker(CaptureJob job, const WorkerPorts& ports);

// "https:" in front of an address in which "http" occurs nowhere (a scheme-relative "//host"
// address becomes an https one); any other address unchanged. Pure.
std::string NormalizeAddress(const std::string& address);

// Handles the QR code text of a data address: the Base64 text after the first "base64," is
// decoded and written to `qrPath`. Text without "base64," or with nothing after it is
// ignored. Messages: "商品二维码解码失败" (title "图像写入") for undecodable text,
// "商品二维码下载失败" when the file cannot be written; the failed item is returned. `written`,
// when given, tells whether the picture was written. Any thread.
std::optional<FailedItem> SaveQrCodeDataAddress(const std::string& dataAddress,
                                                const std::string& qrPath, MessageBoxHost& messages,
                                                bool* written = nullptr);

}  // namespace trawlbox
