/*
 * Forwards worker progress and close calls to one ProgressDialog on the GTK thread, doing nothing
 * once that dialog's alive flag is false.
 */
#include "app/capture/GtkProgressSink.h"

#include "app/capture/ProgressDialog.h"
#include "app/gtk/MainThreadCall.h"

namespace trawlbox {

GtkProgressSink::GtkProgressSink(ProgressDialog* dialog)
    : dialog_(dialog), alive_(dialog->AliveFlag()) {}

void GtkProgressSink::ReportProgress(int done, int total) {
  // Capturing by reference works only because this call waits until the GTK thread has run the
  // lambda.
  RunOnGtkThreadAndWait([&] {
    if (*alive_) dialog_->Report(done, total);
  });
}

void GtkProgressSink::CloseProgressDialog() {
  RunOnGtkThreadAndWait([&] {
    if (*alive_) dialog_->End();
  });
}

}  // namespace trawlbox
