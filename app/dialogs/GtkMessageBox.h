#pragma once

#include <gtk/gtk.h>

#include <string>

#include "base/MessageBox.h"

namespace trawlbox {

// The message box of the program on GTK: a modal GtkMessageDialog with the message's text,
// title, the icon of its kind and Chinese buttons, owned by a window (its transient parent) or by
// none. Each message is also written to standard error as one line,
//   MESSAGE [<title>] <text>
// with the line feeds of the text written as "\n", so that a person running the program from
// a terminal, and the end-to-end tests, can read what was shown.
//
// Show may be called from any thread. On the UI thread (the thread that started the
// program) the box runs at once in a nested modal loop; from another thread it is handed to
// the UI thread's main loop and the calling thread waits until the user dismissed it.
class GtkMessageBox : public MessageBoxHost {
 public:
  // owner: the window the box belongs to, or nullptr for a box without owner. The box
  // forgets the owner when that window is destroyed.
  explicit GtkMessageBox(GtkWindow* owner = nullptr);
  ~GtkMessageBox() override;
  GtkMessageBox(const GtkMessageBox&) = delete;
  GtkMessageBox& operator=(const GtkMessageBox&) = delete;

  MessageAnswer Show(const Message& message) override;

  // The texts of the buttons, in the program's language whatever the desktop's.
  static constexpr const char* kOkText = "确定";
  static constexpr const char* kYesText = "是";
  static constexpr const char* kNoText = "否";
  static constexpr const char* kCancelText = "取消";

  // A message dialog as the program's boxes look (not yet shown): the text, the title, the
  // desktop's icon of the message's kind and the buttons "确定" (GTK_RESPONSE_OK) or "是" and
  // "否" (GTK_RESPONSE_YES, GTK_RESPONSE_NO), modal, over `owner` (may be null).
  static GtkWidget* NewDialog(GtkWindow* owner, const Message& message);

  // The line written to standard error for a message (without the line end).
  static std::string LogLine(const Message& message);
  // True on the thread that runs GTK.
  static bool OnUiThread();

 private:
  MessageAnswer ShowOnUiThread(const Message& message);

  GtkWindow* owner_;
  unsigned long ownerDestroyed_ = 0;
};

}  // namespace trawlbox
