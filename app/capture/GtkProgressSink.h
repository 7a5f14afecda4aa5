#pragma once

#include "capture/DownloadWorker.h"

namespace trawlbox {

// The download worker's view of the live progress dialog: each call crosses to the GTK thread
// and returns once it took effect there. Called from the worker thread.
class GtkProgressSink final : public ProgressSink {
 public:
  bool FindDialog() override;
  void ReportProgress(int done, int total) override;
  void CloseProgressDialog() override;
};

}  // namespace trawlbox
