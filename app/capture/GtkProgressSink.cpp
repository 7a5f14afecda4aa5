#include "app/capture/GtkProgressSink.h"

#include "app/capture/ProgressDialog.h"

namespace trawlbox {

bool GtkProgressSink::FindDialog() { return IsProgressDialogShown(); }

void GtkProgressSink::ReportProgress(int done, int total) { trawlbox::ReportProgress(done, total); }

void GtkProgressSink::CloseProgressDialog() { trawlbox::CloseProgressDialog(); }

}  // namespace trawlbox
