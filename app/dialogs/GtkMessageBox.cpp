/*
 * Implements the GTK message box. NewDialog builds the dialog from a Message, mapping its icon
 * kind both to a GTK message type and to a desktop icon name, and adds the program's own button
 * labels. Show routes every call through RunOnGtkThreadAndWait, so ShowOnUiThread runs on the GTK
 * thread; there it logs the message to standard error, runs the dialog modally and maps the
 * response to a MessageAnswer. The constructor watches the owner's destroy signal, so owner_
 * becomes null rather than pointing at a dead window.
 */
#include "app/dialogs/GtkMessageBox.h"

#include <cstdio>

#include "app/gtk/MainThreadCall.h"
#include "base/TextUnits.h"

namespace trawlbox {

namespace {

// None, and any value the switch does not list, gives GTK_MESSAGE_OTHER, a dialog without kind.
GtkMessageType TypeOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return GTK_MESSAGE_INFO;
    case MessageIcon::Warning:
      return GTK_MESSAGE_WARNING;
    case MessageIcon::Error:
      return GTK_MESSAGE_ERROR;
    case MessageIcon::Question:
      return GTK_MESSAGE_QUESTION;
    case MessageIcon::None:
      break;
  }
  return GTK_MESSAGE_OTHER;
}

// The desktop icon of each kind; GTK's message dialogs show none by themselves.
const char* IconNameOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return "dialog-information";
    case MessageIcon::Warning:
      return "dialog-warning";
    case MessageIcon::Error:
      return "dialog-error";
    case MessageIcon::Question:
      return "dialog-question";
    case MessageIcon::None:
      break;
  }
  return nullptr;
}

}  // namespace

GtkWidget* GtkMessageBox::NewDialog(GtkWindow* owner, const Message& message) {
  GtkWidget* dialog = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, TypeOf(message.icon),
                                             GTK_BUTTONS_NONE, "%s", message.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), message.title.c_str());
  // No image for MessageIcon::None, since IconNameOf returns null for it.
  if (const char* icon = IconNameOf(message.icon)) {
    GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), image);
    G_GNUC_END_IGNORE_DEPRECATIONS
    // Giving a picture makes the dialog forget its kind (which assistive tools read).
    g_object_set(dialog, "message-type", TypeOf(message.icon), nullptr);
    // The new image is shown explicitly; gtk_dialog_run shows only the dialog, so the image would
    // otherwise stay hidden.
    gtk_widget_show(image);
  }
  // The interface is Chinese whatever the desktop's language: the buttons say so too.
  if (message.buttons == MessageButtons::YesNo) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), kYesText, GTK_RESPONSE_YES);
    gtk_dialog_add_button(GTK_DIALOG(dialog), kNoText, GTK_RESPONSE_NO);
    // Enter chooses Yes.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(dialog), kOkText, GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  }
  return dialog;
}

GtkMessageBox::GtkMessageBox(GtkWindow* owner) : owner_(owner) {
  if (!owner_) return;
  // The handler id is kept so both the callback and the destructor can disconnect it. The callback
  // clears owner_, so a later Show runs without owner and the destructor does nothing.
  ownerDestroyed_ =
      g_signal_connect(owner_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         auto* box = static_cast<GtkMessageBox*>(self);
                         g_signal_handler_disconnect(box->owner_, box->ownerDestroyed_);
                         box->owner_ = nullptr;
                       }),
                       this);
}

GtkMessageBox::~GtkMessageBox() {
  if (owner_) g_signal_handler_disconnect(owner_, ownerDestroyed_);
}

bool GtkMessageBox::OnUiThread() { return IsGtkThread(); }

std::string GtkMessageBox::LogLine(const Message& message) {
  std::string line = "MESSAGE [" + message.title + "] ";
  // Line feeds and carriage returns become two-character escapes, so each message stays one line.
  // Title "Error" and text "a", line feed, "b" give: MESSAGE [Error] a\nb.
  for (char c : message.text) {
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else {
      line += c;
    }
  }
  // The text may hold page text: no control character of it reaches the terminal.
  return PrintableText(line);
}

MessageAnswer GtkMessageBox::Show(const Message& message) {
  MessageAnswer answer = MessageAnswer::Ok;
  // answer and message are captured by reference; answer is read only after RunOnGtkThreadAndWait
  // has returned.
  RunOnGtkThreadAndWait([&] { answer = ShowOnUiThread(message); });
  return answer;
}

MessageAnswer GtkMessageBox::ShowOnUiThread(const Message& message) {
  // Logged before the dialog runs, so the line appears while the box is still open.
  const std::string line = LogLine(message) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);

  const bool yesNo = message.buttons == MessageButtons::YesNo;
  GtkWidget* dialog = NewDialog(owner_, message);
  // A box without owner has no parent to centre on, so it is centred on the screen.
  if (!owner_) gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  // The response is read before the dialog is destroyed.
  gtk_widget_destroy(dialog);

  // An OK-only box returns Ok for any response, Escape and the close box included.
  if (!yesNo) return MessageAnswer::Ok;
  // A Yes/No box closed without a choice counts as No, the answer that changes nothing.
  return response == GTK_RESPONSE_YES ? MessageAnswer::Yes : MessageAnswer::No;
}

}  // namespace trawlbox
