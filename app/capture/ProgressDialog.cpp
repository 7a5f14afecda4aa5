#include "app/capture/ProgressDialog.h"

#include <algorithm>
#include <cstdio>

#include "app/dialogs/GtkMessageBox.h"
#include "app/gtk/GObjectPtr.h"
#include "app/gtk/MainThreadCall.h"

namespace trawlbox {

namespace {

// The one shown dialog; read and written on the GTK thread only.
ProgressDialog* liveDialog = nullptr;

std::string PercentText(int done, int total) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(done) / total * 100.0);
  return text;
}

// The dialog has no buttons: Enter and Escape do nothing.
gboolean SwallowEnterAndEscape(GtkWidget*, GdkEventKey* event, gpointer) {
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_Escape:
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

ProgressDialog::ProgressDialog(GtkWindow* owner, const std::string& title,
                               const std::string& initialText,
                               std::shared_ptr<std::atomic<bool>> stopFlag, int total)
    : stopFlag_(std::move(stopFlag)), total_(total) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  // Modal the way a dialog over a disabled owner is: the owner takes no input while the
  // dialog is shown, but the window manager can still close it. No GTK grab, which would
  // swallow that close request too.
  if (owner) {
    owner_ = owner;
    g_object_add_weak_pointer(G_OBJECT(owner_), reinterpret_cast<gpointer*>(&owner_));
    gtk_window_set_transient_for(GTK_WINDOW(window_), owner);
    gtk_widget_set_sensitive(GTK_WIDGET(owner), FALSE);
    ownerDestroyHandler_ =
        g_signal_connect(owner, "destroy", G_CALLBACK(&ProgressDialog::OnOwnerDestroyed), this);
  }

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(row), 8);
  bar_ = gtk_progress_bar_new();
  gtk_widget_set_size_request(bar_, 330, -1);
  gtk_widget_set_valign(bar_, GTK_ALIGN_CENTER);
  label_ = gtk_label_new(initialText.c_str());
  gtk_label_set_xalign(GTK_LABEL(label_), 0.0f);
  gtk_label_set_width_chars(GTK_LABEL(label_), 5);
  // Arial, normal weight: a 16-pixel character cell is an em of about 14 pixels.
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_family_new("Arial"));
  pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_NORMAL));
  pango_attr_list_insert(attributes, pango_attr_size_new_absolute(14 * PANGO_SCALE));
  gtk_label_set_attributes(GTK_LABEL(label_), attributes);
  pango_attr_list_unref(attributes);
  gtk_box_pack_start(GTK_BOX(row), bar_, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(row), label_, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window_), row);

  g_signal_connect(window_, "delete-event", G_CALLBACK(&ProgressDialog::OnDeleteEvent), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&ProgressDialog::OnDestroy), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(&SwallowEnterAndEscape), nullptr);
}

ProgressDialog::~ProgressDialog() {
  *alive_ = false;
  if (owner_) {
    g_signal_handler_disconnect(owner_, ownerDestroyHandler_);
    gtk_widget_set_sensitive(GTK_WIDGET(owner_), TRUE);
    g_object_remove_weak_pointer(G_OBJECT(owner_), reinterpret_cast<gpointer*>(&owner_));
  }
}

// The main window closes during the download: the capture stops at the worker's next stop
// check, and the dialog goes with its window.
void ProgressDialog::OnOwnerDestroyed(GtkWidget*, gpointer self) {
  auto* dialog = static_cast<ProgressDialog*>(self);
  if (dialog->stopFlag_) dialog->stopFlag_->store(true);
  g_signal_handler_disconnect(dialog->owner_, dialog->ownerDestroyHandler_);
  g_object_remove_weak_pointer(G_OBJECT(dialog->owner_),
                               reinterpret_cast<gpointer*>(&dialog->owner_));
  dialog->owner_ = nullptr;
  dialog->End();
}

ProgressDialog* ProgressDialog::Start(GtkWindow* owner, const std::string& title,
                                      const std::string& initialText,
                                      std::shared_ptr<std::atomic<bool>> stopFlag, int total) {
  auto* dialog = new ProgressDialog(owner, title, initialText, std::move(stopFlag), total);
  liveDialog = dialog;
  gtk_widget_show_all(dialog->window_);
  return dialog;
}

ProgressDialog* ProgressDialog::Live() { return liveDialog; }

void ProgressDialog::Report(int done, int total) {
  std::string text;
  if (done < total) {
    // One step per report, not a jump to `done`: the bar counts the reports.
    position_ = std::min(position_ + 1, total_);
    text = PercentText(done, total);
  } else {
    position_ = total_;
    text = "100%";
  }
  double fraction = total_ > 0 ? static_cast<double>(position_) / total_ : 0.0;
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_), fraction);
  gtk_label_set_text(GTK_LABEL(label_), text.c_str());
}

void ProgressDialog::End() { gtk_widget_destroy(window_); }

void ProgressDialog::RequestClose() {
  if (asking_) return;
  asking_ = true;
  std::shared_ptr<bool> alive = alive_;
  GtkWidget* question = GtkMessageBox::NewDialog(
      GTK_WINDOW(window_),
      Message{"是否停止下载？", "操作确认", MessageIcon::Question, MessageButtons::YesNo});
  gtk_window_set_destroy_with_parent(GTK_WINDOW(question), TRUE);
  int answer = GTK_RESPONSE_NONE;
  {
    const GObjectPtr<GtkWidget> kept(GTK_WIDGET(g_object_ref(question)));
    answer = gtk_dialog_run(GTK_DIALOG(question));
    gtk_widget_destroy(question);
  }
  // The worker may have finished and closed this dialog while the question was shown.
  if (!*alive) return;
  asking_ = false;
  if (answer != GTK_RESPONSE_YES) return;
  if (stopFlag_) stopFlag_->store(true);
  stopFlag_.reset();
  End();
}

std::string ProgressDialog::Text() const { return gtk_label_get_text(GTK_LABEL(label_)); }

double ProgressDialog::Fraction() const {
  return gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar_));
}

gboolean ProgressDialog::OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<ProgressDialog*>(self)->RequestClose();
  return TRUE;  // RequestClose ends the dialog itself when the user agrees
}

void ProgressDialog::OnDestroy(GtkWidget*, gpointer self) {
  auto* dialog = static_cast<ProgressDialog*>(self);
  if (liveDialog == dialog) liveDialog = nullptr;
  delete dialog;
}

void ShowProgressDialog(GtkWindow* owner, const std::string& title, const std::string& initialText,
                        std::shared_ptr<std::atomic<bool>> stopFlag, int total) {
  ProgressDialog* dialog =
      ProgressDialog::Start(owner, title, initialText, std::move(stopFlag), total);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_signal_connect_swapped(dialog->window(), "destroy", G_CALLBACK(&g_main_loop_quit), loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

bool IsProgressDialogShown() {
  bool shown = false;
  RunOnGtkThreadAndWait([&shown] { shown = ProgressDialog::Live() != nullptr; });
  return shown;
}

void ReportProgress(int done, int total) {
  RunOnGtkThreadAndWait([done, total] {
    if (ProgressDialog* dialog = ProgressDialog::Live()) dialog->Report(done, total);
  });
}

void CloseProgressDialog() {
  RunOnGtkThreadAndWait([] {
    if (ProgressDialog* dialog = ProgressDialog::Live()) dialog->End();
  });
}

}  // namespace trawlbox
