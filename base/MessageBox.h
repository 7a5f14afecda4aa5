// A message box as the program shows it: text, title, icon and buttons.
#pragma once

#include <string>

namespace trawlbox {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// One message box as the program shows it: text, title, icon kind and buttons.
struct Message {
  std::string text;
  std::string title;
  MessageIcon icon = MessageIcon::None;
  MessageButtons buttons = MessageButtons::Ok;

  bool operator==(const Message&) const = default;
};

// The title of the capture engine's and the settings' messages.
inline constexpr const char* kHintTitle = "提示";

// Shows message boxes. The capture engine and the settings logic talk to the user only
// through this seam, so they stay headless; the window supplies the GTK implementation.
// Show() blocks until the user dismissed the box and returns the button pressed.
// Implementations state from which threads they may be called.
class MessageBoxHost {
 public:
  virtual ~MessageBoxHost() = default;
  virtual MessageAnswer Show(const Message& message) = 0;
};

}  // namespace trawlbox
