#pragma once

#include <string>

namespace trawlbox {

// How a window's browser view is created. Every window this program opens carries the
// defaults; the view then uses the engine's default profile.
struct ViewCreateOptions {
  std::string profileName;
  bool inPrivate = false;
  std::string downloadPath;  // the profile's download folder, applied when not empty
  std::string scriptLocale;
  int entry = 0;             // 0: ordinary creation
  bool useOsRegion = false;  // take the script locale from the user's locale

  bool operator==(const ViewCreateOptions&) const = default;
};

}  // namespace trawlbox
