#pragma once

// Drives the input prompt from inside its modal loop: finds the dialog by its title, reads
// and edits its controls (found by their template ids) and answers it the way a person would.

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "app/dialogs/InputDialog.h"
#include "app/window/ControlHost.h"
#include "tests/gui/WindowTestSupport.h"

namespace trawlbox::windowtest {

// The widget with this control id inside `root`, or null.
inline GtkWidget* FindControl(GtkWidget* root, int id) {
  if (ControlId(root) == id) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  for (GList* item = children; item && !found; item = item->next) {
    found = FindControl(GTK_WIDGET(item->data), id);
  }
  g_list_free(children);
  return found;
}

// The text view of a text field (the input 1006 or the description 1008).
inline GtkTextView* FieldView(GtkWidget* dialog, int id) {
  return GTK_TEXT_VIEW(gtk_bin_get_child(GTK_BIN(FindControl(dialog, id))));
}

inline std::string FieldText(GtkWidget* dialog, int id) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(FieldView(dialog, id));
  GtkTextIter start;
  GtkTextIter end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
  std::string result = text;
  g_free(text);
  return result;
}

inline void SetFieldText(GtkWidget* dialog, int id, const std::string& text) {
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(FieldView(dialog, id)), text.data(),
                           static_cast<int>(text.size()));
}

// How the person answers the prompt.
enum class InputAnswer { OkButton, CancelButton, EnterKey, EscapeKey, CloseBox };

inline void Answer(GtkWidget* dialog, InputAnswer answer) {
  switch (answer) {
    case InputAnswer::OkButton:
      gtk_button_clicked(GTK_BUTTON(FindControl(dialog, InputDialog::kOkId)));
      break;
    case InputAnswer::CancelButton:
      gtk_button_clicked(GTK_BUTTON(FindControl(dialog, InputDialog::kCancelId)));
      break;
    case InputAnswer::EnterKey:
      SendKey(dialog, GDK_KEY_Return);
      break;
    case InputAnswer::EscapeKey:
      SendKey(dialog, GDK_KEY_Escape);
      break;
    case InputAnswer::CloseBox:
      gtk_window_close(GTK_WINDOW(dialog));
      break;
  }
}

// While it lives, runs `act` once on the first shown dialog titled `title` (from inside the
// dialog's modal loop). `act` must answer the dialog.
class InputDialogDriver {
 public:
  InputDialogDriver(std::string title, std::function<void(GtkWidget* dialog)> act)
      : title_(std::move(title)), act_(std::move(act)) {
    timer_ = g_timeout_add(10, &InputDialogDriver::Tick, this);
  }
  ~InputDialogDriver() { g_source_remove(timer_); }
  InputDialogDriver(const InputDialogDriver&) = delete;
  InputDialogDriver& operator=(const InputDialogDriver&) = delete;

  bool Acted() const { return acted_; }

 private:
  static gboolean Tick(gpointer self) {
    auto* driver = static_cast<InputDialogDriver*>(self);
    if (driver->acted_) return G_SOURCE_CONTINUE;
    GtkWidget* dialog = FindWindowTitled(driver->title_);
    if (dialog && gtk_widget_get_mapped(dialog)) {
      driver->acted_ = true;
      driver->act_(dialog);
    }
    return G_SOURCE_CONTINUE;
  }

  std::string title_;
  std::function<void(GtkWidget*)> act_;
  guint timer_ = 0;
  bool acted_ = false;
};

}  // namespace trawlbox::windowtest
