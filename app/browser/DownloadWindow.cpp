/*
 * Shows downloads in one dialog, created on the first Add and hidden, not destroyed, on close.
 * Each Row holds a reference to its download plus its widgets. Signal handlers on the download and
 * the cancel button get a raw Row pointer as data, so a row must be disconnected before it is
 * freed, which Forget and the destructor both do. State and CancelButton index the rows in the
 * order they were added.
 */
#include "app/browser/DownloadWindow.h"

#include <webkit2/webkit2.h>

#include "app/gtk/GObjectPtr.h"

namespace trawlbox {

// The reference to the download keeps it valid for the row's handlers and for cancel calls for as
// long as the row lives.
struct DownloadWindow::Row {
  GObjectPtr<WebKitDownload> download;
  GtkWidget* box = nullptr;
  GtkWidget* name = nullptr;
  GtkWidget* progress = nullptr;
  GtkWidget* status = nullptr;
  GtkWidget* cancel = nullptr;
  std::string file;
  std::string statusText;
  // This is set by "failed", which the engine emits before "finished", so the finished handler can
  // tell a completed download from a failed one.
  bool failed = false;
  // This is true after either ending signal. It disables Cancel, and Forget(true) uses it to
  // choose which rows to drop.
  bool ended = false;

  void SetStatus(std::string text) {
    statusText = std::move(text);
    gtk_label_set_text(GTK_LABEL(status), statusText.c_str());
  }
  void End() {
    ended = true;
    gtk_widget_set_sensitive(cancel, FALSE);
  }
  // Removes every handler whose data is this row, on both the download and the button; the
  // download itself can outlive the row.
  void Disconnect() {
    g_signal_handlers_disconnect_by_data(download.get(), this);
    g_signal_handlers_disconnect_by_data(cancel, this);
  }
};

DownloadWindow::DownloadWindow(GtkWindow* owner) : owner_(owner) {}

// Rows are disconnected first so that a download still running cannot call into a Row freed with
// `rows_`.
DownloadWindow::~DownloadWindow() {
  for (auto& row : rows_) {
    row->Disconnect();
  }
  // Destroying the window also destroys the widgets of every row.
  if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
}

void DownloadWindow::Add(WebKitDownload* download, int x, int y) {
  if (window_ == nullptr) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, kTitle);
    gtk_window_set_transient_for(window_, owner_);
    gtk_window_set_type_hint(window_, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_skip_taskbar_hint(window_, TRUE);
    gtk_window_set_resizable(window_, FALSE);
    gtk_window_set_default_size(window_, 360, -1);
    gtk_container_set_border_width(GTK_CONTAINER(window_), 8);
    list_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_container_add(GTK_CONTAINER(window_), list_);
    // Closing hides the window; the ended rows go, running ones stay for the next showing.
    g_signal_connect(window_, "delete-event",
                     G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer self) -> gboolean {
                       static_cast<DownloadWindow*>(self)->Forget(true);
                       gtk_widget_hide(widget);
                       return TRUE;
                     }),
                     this);
  }

  auto row = std::make_unique<Row>();
  row->download.reset(WEBKIT_DOWNLOAD(g_object_ref(download)));
  const char* destination = webkit_download_get_destination(download);
  gchar* path = destination ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr;
  gchar* base = g_path_get_basename(path ? path : (destination ? destination : ""));
  row->file = base;
  g_free(base);
  g_free(path);

  row->box = gtk_grid_new();
  gtk_grid_set_column_spacing(GTK_GRID(row->box), 8);
  gtk_grid_set_row_spacing(GTK_GRID(row->box), 4);
  row->name = gtk_label_new(row->file.c_str());
  gtk_label_set_xalign(GTK_LABEL(row->name), 0);
  gtk_label_set_ellipsize(GTK_LABEL(row->name), PANGO_ELLIPSIZE_MIDDLE);
  gtk_widget_set_hexpand(row->name, TRUE);
  row->progress = gtk_progress_bar_new();
  gtk_widget_set_hexpand(row->progress, TRUE);
  row->status = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(row->status), 0);
  gtk_label_set_ellipsize(GTK_LABEL(row->status), PANGO_ELLIPSIZE_END);
  row->cancel = gtk_button_new_with_label(kCancelText);
  gtk_widget_set_valign(row->cancel, GTK_ALIGN_CENTER);
  gtk_grid_attach(GTK_GRID(row->box), row->name, 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(row->box), row->progress, 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(row->box), row->status, 0, 2, 1, 1);
  // The Cancel button spans all three lines of the row, in the second column.
  gtk_grid_attach(GTK_GRID(row->box), row->cancel, 1, 0, 1, 3);
  gtk_box_pack_start(GTK_BOX(list_), row->box, FALSE, FALSE, 0);
  row->SetStatus(kRunningText);

  Row* r = row.get();
  g_signal_connect(r->cancel, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     auto* row = static_cast<Row*>(data);
                     // The ended check keeps a click that comes after the download's end from
                     // cancelling it.
                     if (!row->ended) webkit_download_cancel(row->download.get());
                   }),
                   r);
  g_signal_connect(download, "notify::estimated-progress",
                   G_CALLBACK(+[](WebKitDownload* d, GParamSpec*, gpointer data) {
                     auto* row = static_cast<Row*>(data);
                     gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(row->progress),
                                                   webkit_download_get_estimated_progress(d));
                   }),
                   r);
  g_signal_connect(download, "failed",
                   G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer data) {
                     auto* row = static_cast<Row*>(data);
                     row->failed = true;
                     if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                                         WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
                       row->SetStatus(kCancelledText);
                     } else {
                       // The engine's message is appended, giving a status such as "<kFailedText>:
                       // <message>".
                       row->SetStatus(std::string(kFailedText) + ": " + error->message);
                     }
                     row->End();
                   }),
                   r);
  // Also emitted after "failed": only a download without failure is complete.
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer data) {
                     auto* row = static_cast<Row*>(data);
                     if (!row->failed) {
                       gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(row->progress), 1.0);
                       row->SetStatus(kFinishedText);
                     }
                     row->End();
                   }),
                   r);
  rows_.push_back(std::move(row));

  // show_all also brings back a window that an earlier close hid. The window is moved to (x, y) on
  // every Add.
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_move(window_, x, y);
  gtk_window_present(window_);
}

void DownloadWindow::CancelAll() {
  for (auto& row : rows_) {
    if (!row->ended) webkit_download_cancel(row->download.get());
  }
}

// With endedOnly false, every row goes. erase returns the next iterator, so the loop advances only
// past the rows it keeps.
void DownloadWindow::Forget(bool endedOnly) {
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (endedOnly && !(*it)->ended) {
      ++it;
      continue;
    }
    (*it)->Disconnect();
    gtk_widget_destroy((*it)->box);
    it = rows_.erase(it);
  }
}

// at() throws std::out_of_range for an index past the last row; the fraction is read back from the
// progress bar itself.
DownloadWindow::RowState DownloadWindow::State(size_t row) const {
  const Row& r = *rows_.at(row);
  return {r.file, r.statusText, gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(r.progress)),
          r.ended};
}

// The index is checked by at(), as in State.
GtkWidget* DownloadWindow::CancelButton(size_t row) const { return rows_.at(row)->cancel; }

}  // namespace trawlbox
