#pragma once

#include <memory>

#include "capture/DownloadWorker.h"

namespace trawlbox {

class ProgressDialog;

// The download worker's view of its capture's own progress dialog: each call crosses to the
// GTK thread and returns once it took effect there, and reaches only that dialog, so captures
// of two windows never report into or close each other's. Once the dialog has ended the calls
// do nothing. Made on the GTK thread; its methods are called from the worker thread.
class GtkProgressSink final : public ProgressSink {
 public:
  explicit GtkProgressSink(ProgressDialog* dialog);

  void ReportProgress(int done, int total) override;
  void CloseProgressDialog() override;

 private:
  ProgressDialog* dialog_;
  std::shared_ptr<const bool> alive_;  // false once the dialog is gone; read on the GTK thread
};

}  // namespace trawlbox
