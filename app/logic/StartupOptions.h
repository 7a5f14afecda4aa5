#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trawlbox {

// How the browser view is hosted. Only Windowed is supported on this platform; the other
// modes can be asked for on the command line and are answered by the view creation.
enum class CreationMode : int {
  Windowed = 3000,
  VisualDComp = 3001,
  TargetDComp = 3002,
  VisualWinComp = 3003,
};

// The program's application id on the desktop: the program name and window class it sets,
// and the name of its desktop entry, icon and metainfo, so the desktop matches its windows to
// its menu entry.
inline constexpr const char* kDesktopApplicationId = "io.github.trawlbox.Trawlbox";

// The process options of the command line, with their defaults.
struct StartupOptions {
  std::string appId = kDesktopApplicationId;
  // Empty: the start page; exactly "none": no first navigation; else the address to open.
  std::string initialUri;
  std::string userDataFolder;  // empty: the program's default browser data folder
  CreationMode creationMode = CreationMode::Windowed;

  bool operator==(const StartupOptions&) const = default;
};

// Reads the options from the whole argument list, the program path included as the first
// argument. Each argument in turn: an option is the argument without its leading "-" (or
// "--"); it is compared, ignoring ASCII letter case and only over the keyword's length, with
// "dpiunaware", "dpisystemaware", "dpipermonitorawarev2", "dpipermonitoraware",
// "noinitialnavigation", "appid=", "initialUri=", "userdatafolder=", "creationmode=" in this
// order, and the first match decides. A value is everything after the option's first "=",
// taken as it is (empty included). Later arguments override earlier ones; anything else,
// arguments without a dash among them, is ignored. Never fails. The four "dpi..." keywords
// are accepted and change nothing: the desktop scales the windows by itself.
StartupOptions ParseCommandLine(const std::vector<std::string>& arguments);

// True when ParseCommandLine takes this argument as one of its options.
bool IsStartupOption(std::string_view argument);

}  // namespace trawlbox
