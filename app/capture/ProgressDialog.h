#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <memory>
#include <string>

namespace trawlbox {

// The capture's progress window: title, a progress bar and the percentage text, no buttons.
// Closing it asks "是否停止下载？"; Yes raises the stop flag and ends it. It is modal, so the
// main window takes no input while it is shown. Each window's capture has its own dialog, and
// its download worker reaches that one through a GtkProgressSink bound to it.
// All members run on the GTK thread.
class ProgressDialog {
 public:
  // Creates and shows a dialog modal to `owner` (may be null) and registers it as the live
  // dialog. It destroys itself when it ends; the pointer is valid until then.
  static ProgressDialog* Start(GtkWindow* owner, const std::string& title,
                               const std::string& initialText,
                               std::shared_ptr<std::atomic<bool>> stopFlag, int total);
  // The dialog started last, while it is shown; else null.
  static ProgressDialog* Live();

  // One step further (the text shows done of total in percent), or full with "100%" once
  // done reaches total.
  void Report(int done, int total);
  // Ends the dialog (result 0), without asking.
  void End();
  // The close box, the window menu's close and Alt+F4 land here: asks, and on Yes raises
  // the stop flag and ends the dialog.
  void RequestClose();

  GtkWindow* window() const { return GTK_WINDOW(window_); }
  // True while the dialog exists; false once it has ended.
  std::shared_ptr<const bool> AliveFlag() const { return alive_; }
  std::string Text() const;
  double Fraction() const;

  ProgressDialog(const ProgressDialog&) = delete;
  ProgressDialog& operator=(const ProgressDialog&) = delete;

 private:
  ProgressDialog(GtkWindow* owner, const std::string& title, const std::string& initialText,
                 std::shared_ptr<std::atomic<bool>> stopFlag, int total);
  ~ProgressDialog();
  static gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self);
  static void OnDestroy(GtkWidget*, gpointer self);
  static void OnOwnerDestroyed(GtkWidget*, gpointer self);

  GtkWidget* window_ = nullptr;
  GtkWindow* owner_ = nullptr;  // cleared by GObject when the owner is finalised
  gulong ownerDestroyHandler_ = 0;
  GtkWidget* bar_ = nullptr;
  GtkWidget* label_ = nullptr;
  std::shared_ptr<std::atomic<bool>> stopFlag_;
  int total_ = 0;
  int position_ = 0;
  bool asking_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Creates the dialog and runs it until it ends (nested loop); returns then. GTK thread.
void ShowProgressDialog(GtkWindow* owner, const std::string& title, const std::string& initialText,
                        std::shared_ptr<std::atomic<bool>> stopFlag, int total);

// From any thread: each returns once it has taken effect in the dialog started last, and does
// nothing when it is no longer shown.
bool IsProgressDialogShown();
void ReportProgress(int done, int total);
void CloseProgressDialog();

}  // namespace trawlbox
