#pragma once

#include <gtk/gtk.h>

#include <string>

namespace trawlbox {

// What a prompt asks and what the user answered.
struct InputRequest {
  std::string title;        // the dialog's caption
  std::string prompt;       // the text of the group around description and input
  std::string description;  // read-only text above the input; "\r\n" or "\n" break lines
  bool readOnly = false;    // the input cannot be edited
  std::string input;        // the default input before, the user's entry after confirmation
  bool confirmed = false;   // the user pressed "确定" (or Enter)
};

// The small modal prompt of the browser preference commands: a group box titled with the
// prompt around a read-only description and a multi-line input, and the buttons "确定" and
// "取消". The input has the keyboard focus when the dialog opens. Enter (outside the buttons)
// confirms with the input's whole text; Escape, "取消" and the close box cancel and leave the
// input as it was.
//
// The controls carry the ids of the dialog's template (readable with ControlId): the group
// box 1007, the input 1006, "确定" 1, "取消" 2 and the description 1008; Tab visits them in
// the order input, "确定", "取消", description.
//
// UI thread only; Show runs a nested modal loop until the dialog is answered.
class InputDialog {
 public:
  static constexpr int kGroupId = 1007;
  static constexpr int kInputId = 1006;
  static constexpr int kOkId = 1;
  static constexpr int kCancelId = 2;
  static constexpr int kDescriptionId = 1008;

  // Shows the dialog modally over `owner` (may be null) and returns the request with the
  // confirmed flag and, when confirmed, the entered text.
  static InputRequest Show(GtkWindow* owner, InputRequest request);
  static InputRequest Show(GtkWindow* owner, std::string title, std::string prompt,
                           std::string description, std::string defaultInput,
                           bool readOnly = false);
};

}  // namespace trawlbox
