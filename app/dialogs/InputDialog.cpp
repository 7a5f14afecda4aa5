#include "app/dialogs/InputDialog.h"

#include <cmath>
#include <utility>

#include "app/gtk/GObjectPtr.h"
#include "app/window/ControlHost.h"

namespace trawlbox {

namespace {

// The dialog is laid out in dialog units, like its template: a horizontal unit is a quarter
// of the dialog font's average character width, a vertical unit an eighth of its line height.
struct DialogUnits {
  double x = 1.5;
  double y = 1.625;
};

DialogUnits MeasureDialogUnits(GtkWidget* dialog) {
  DialogUnits units;
  const GObjectPtr<PangoLayout> layout(gtk_widget_create_pango_layout(
      dialog, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(layout.get(), &width, &height);
  if (width > 0) units.x = std::round(width / 52.0) / 4.0;
  if (height > 0) units.y = height / 8.0;
  return units;
}

struct Place {
  int x, y, width, height;  // dialog units
};

// The template: 309 × 151 units, the group box around description and input, the buttons
// below it at the right.
constexpr int kDialogWidth = 309;
constexpr int kDialogHeight = 151;
constexpr Place kGroupPlace{7, 7, 295, 121};
constexpr Place kInputPlace{14, 55, 281, 69};
constexpr Place kOkPlace{198, 130, 50, 14};
constexpr Place kCancelPlace{252, 130, 50, 14};
constexpr Place kDescriptionPlace{14, 18, 281, 33};

void PutAt(GtkWidget* fixed, GtkWidget* control, const Place& place, const DialogUnits& units,
           int controlId) {
  SetControlId(control, controlId);
  gtk_widget_set_size_request(control, static_cast<int>(std::lround(place.width * units.x)),
                              static_cast<int>(std::lround(place.height * units.y)));
  gtk_fixed_put(GTK_FIXED(fixed), control, static_cast<int>(std::lround(place.x * units.x)),
                static_cast<int>(std::lround(place.y * units.y)));
}

// A bordered multi-line text field in a scrolled window; lines are not wrapped.
GtkWidget* TextField(const std::string& text, GtkPolicyType verticalBar, GtkTextView** view) {
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_EXTERNAL, verticalBar);
  GtkWidget* textView = gtk_text_view_new();
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(textView), GTK_WRAP_NONE);
  gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(textView), FALSE);  // Tab moves the focus
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(textView)), text.data(),
                           static_cast<int>(text.size()));
  gtk_container_add(GTK_CONTAINER(scrolled), textView);
  *view = GTK_TEXT_VIEW(textView);
  return scrolled;
}

std::string WholeText(GtkTextView* view) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
  GtkTextIter start;
  GtkTextIter end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
  std::string result = text;
  g_free(text);
  return result;
}

// Enter in a text field presses "确定", as in a dialog whose default button takes the key;
// Ctrl+Enter is left to the field (a line break in the input).
gboolean OnFieldKeyPress(GtkWidget*, GdkEventKey* event, gpointer dialog) {
  const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                     event->keyval == GDK_KEY_ISO_Enter;
  if (!enter || (event->state & GDK_CONTROL_MASK) != 0) return FALSE;
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  return TRUE;
}

void RespondOnClick(GtkWidget* button, GtkWidget* dialog, GtkResponseType response) {
  g_object_set_data(G_OBJECT(button), "trawlbox-response", GINT_TO_POINTER(response));
  g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton* self, gpointer target) {
                     gtk_dialog_response(
                         GTK_DIALOG(target),
                         GPOINTER_TO_INT(g_object_get_data(G_OBJECT(self), "trawlbox-response")));
                   }),
                   dialog);
}

}  // namespace

InputRequest InputDialog::Show(GtkWindow* owner, std::string title, std::string prompt,
                               std::string description, std::string defaultInput, bool readOnly) {
  InputRequest request;
  request.title = std::move(title);
  request.prompt = std::move(prompt);
  request.description = std::move(description);
  request.input = std::move(defaultInput);
  request.readOnly = readOnly;
  return Show(owner, std::move(request));
}

InputRequest InputDialog::Show(GtkWindow* owner, InputRequest request) {
  request.confirmed = false;
  GtkWidget* dialog = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(dialog), GDK_WINDOW_TYPE_HINT_DIALOG);
  if (owner != nullptr) {
    gtk_window_set_transient_for(GTK_WINDOW(dialog), owner);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  }

  const DialogUnits units = MeasureDialogUnits(dialog);
  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(content), 0);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, static_cast<int>(std::lround(kDialogWidth * units.x)),
                              static_cast<int>(std::lround(kDialogHeight * units.y)));
  gtk_box_pack_start(GTK_BOX(content), fixed, TRUE, TRUE, 0);

  // Template order, which is also the drawing order: the group box lies under the fields.
  GtkWidget* group = gtk_frame_new(request.prompt.c_str());
  PutAt(fixed, group, kGroupPlace, units, kGroupId);

  GtkTextView* inputView = nullptr;
  GtkWidget* input = TextField(request.input, GTK_POLICY_EXTERNAL, &inputView);
  PutAt(fixed, input, kInputPlace, units, kInputId);
  if (request.readOnly) gtk_widget_set_sensitive(input, FALSE);

  GtkWidget* ok = gtk_button_new_with_label("确定");
  PutAt(fixed, ok, kOkPlace, units, kOkId);
  RespondOnClick(ok, dialog, GTK_RESPONSE_OK);
  GtkWidget* cancel = gtk_button_new_with_label("取消");
  PutAt(fixed, cancel, kCancelPlace, units, kCancelId);
  RespondOnClick(cancel, dialog, GTK_RESPONSE_CANCEL);

  GtkTextView* descriptionView = nullptr;
  GtkWidget* description = TextField(request.description, GTK_POLICY_AUTOMATIC, &descriptionView);
  gtk_text_view_set_editable(descriptionView, FALSE);
  gtk_text_view_set_cursor_visible(descriptionView, FALSE);
  PutAt(fixed, description, kDescriptionPlace, units, kDescriptionId);

  g_signal_connect(inputView, "key-press-event", G_CALLBACK(OnFieldKeyPress), dialog);
  g_signal_connect(descriptionView, "key-press-event", G_CALLBACK(OnFieldKeyPress), dialog);

  // Tab order of the template: the group box takes no focus.
  GList* chain = nullptr;
  chain = g_list_append(chain, input);
  chain = g_list_append(chain, ok);
  chain = g_list_append(chain, cancel);
  chain = g_list_append(chain, description);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_container_set_focus_chain(GTK_CONTAINER(fixed), chain);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_list_free(chain);

  gtk_widget_set_can_default(ok, TRUE);
  gtk_widget_show_all(fixed);
  gtk_widget_grab_default(ok);
  if (!request.readOnly) gtk_widget_grab_focus(GTK_WIDGET(inputView));

  // Escape and the close box end the loop with a response other than OK. The reference keeps
  // the object valid when the owner's destruction took the dialog with it meanwhile.
  const GObjectPtr<GtkWidget> kept(GTK_WIDGET(g_object_ref(dialog)));
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
    request.input = WholeText(inputView);
    request.confirmed = true;
  }
  gtk_widget_destroy(dialog);
  return request;
}

}  // namespace trawlbox
