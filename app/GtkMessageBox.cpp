/*
 * Shows a modal GTK message dialog for a Message and returns the user's answer, first writing a
 * one-line copy of the message to standard error. Show runs ShowOnUiThread through
 * RunOnGtkThreadAndWait and hands back the answer it sets. The constructor watches the owner
 * window's "destroy" signal so that owner_ is cleared when that window goes; boxes shown after
 * that have no parent and are centred on the screen.
 */
#include "app/GtkMessageBox.h"

#include <cstdio>

#include "app/MainThreadCall.h"

namespace trawlbox {

namespace {

// Information, Warning, Error and Question each map to their GTK type; None, and any value outside
// the switch, falls through to GTK_MESSAGE_OTHER, a dialog without an icon.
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

}  // namespace

GtkMessageBox::GtkMessageBox(GtkWindow* owner) : owner_(owner) {
  if (!owner_) return;
  // The handler disconnects itself and nulls owner_, so the destructor does not disconnect from a
  // destroyed widget and later dialogs are not parented to it.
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

// Carriage returns and line feeds become the two characters "\r" and "\n", so each message takes
// one log line: title "T" and text "a", LF, "b" give MESSAGE [T] a\nb.
std::string GtkMessageBox::LogLine(const Message& message) {
  std::string line = "MESSAGE [" + message.title + "] ";
  for (char c : message.text) {
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else {
      line += c;
    }
  }
  return line;
}

MessageAnswer GtkMessageBox::Show(const Message& message) {
  MessageAnswer answer = MessageAnswer::Ok;
  RunOnGtkThreadAndWait([&] { answer = ShowOnUiThread(message); });
  return answer;
}

MessageAnswer GtkMessageBox::ShowOnUiThread(const Message& message) {
  const std::string line = LogLine(message) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);

  const bool yesNo = message.buttons == MessageButtons::YesNo;
  // The text goes in as the argument of "%s", so a "%" inside it is never read as a format
  // directive.
  GtkWidget* dialog = gtk_message_dialog_new(owner_, GTK_DIALOG_MODAL, TypeOf(message.icon),
                                             yesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s",
                                             message.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), message.title.c_str());
  if (!owner_) gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);

  if (!yesNo) return MessageAnswer::Ok;
  // A Yes/No box closed without a choice counts as No, the answer that changes nothing.
  return response == GTK_RESPONSE_YES ? MessageAnswer::Yes : MessageAnswer::No;
}

}  // namespace trawlbox
