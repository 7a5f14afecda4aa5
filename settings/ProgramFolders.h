#pragma once

#include <functional>
#include <string>

namespace trawlbox {

// Where one copy of the program finds its own pages and keeps the files of its user.
//
// A portable copy carries its pages beside the executable (the folder "assets", as the build
// tree does) and can write to its own folder: it keeps config.ini and its browser data there,
// so the whole copy moves as one folder. Any other copy is an installed one: its pages are
// in the installation's data folder (<prefix>/share/trawlbox beside <prefix>/bin), and
// config.ini and the browser data go to the user's own folders of the desktop's base
// directory rules: $XDG_CONFIG_HOME/trawlbox/config.ini, $XDG_DATA_HOME/trawlbox and
// $XDG_CACHE_HOME/trawlbox (by default ~/.config, ~/.local/share and ~/.cache). A portable
// copy in a folder it cannot write to is treated as installed, so its settings still stick.
struct ProgramFolders {
  bool portable = false;
  std::string pages;         // the program's own pages ("AppStartPage.html")
  std::string configFile;    // the settings file "config.ini"
  std::string browserData;   // the default browser data folder
  std::string browserCache;  // the default browser cache folder
};

// The value of an environment variable, or null when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// Whether the program may write into a folder.
using WritableFolderTest = std::function<bool(const std::string& folder)>;

// The rule for an executable in `executableDirectory`, looking at that folder on disk and at
// the variables XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and HOME (a variable that is
// empty or not an absolute path counts as unset; without HOME, the account's home folder).
// `writable` tells whether the executable's folder takes files (by default: access(2)).
// Creates nothing. Any thread.
ProgramFolders ProgramFoldersFor(const std::string& executableDirectory,
                                 const EnvironmentLookup& environment,
                                 const WritableFolderTest& writable = nullptr);

// The same for the running program and its environment.
ProgramFolders RunningProgramFolders();

}  // namespace trawlbox
