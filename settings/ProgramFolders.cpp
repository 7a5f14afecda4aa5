/*
 * Decides where one copy of the program reads its own pages and keeps its settings and browser
 * files. A folder "assets" beside the executable supplies the pages, and the copy is portable only
 * if that executable folder is also writable. A portable copy keeps every user file in its own
 * folder. Otherwise user files go under the XDG base folders, each falling back below the home
 * folder.
 */
#include "settings/ProgramFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "settings/IniStore.h"

// Where the installed pages are, seen from the installed executable's folder; the build
// passes its own install layout (bin and share by default).
#ifndef TRAWLBOX_PAGES_FROM_BINARY
#define TRAWLBOX_PAGES_FROM_BINARY "../share/trawlbox"
#endif

namespace trawlbox {
namespace {

constexpr const char* kProgramFolderName = "trawlbox";
constexpr const char* kPagesBesideExecutable = "assets";
constexpr const char* kPortableBrowserFolder = "browser-data";

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string HomeFolder(const EnvironmentLookup& environment) {
  // HOME counts only when it is absolute. Otherwise the account database is asked, and "/" is the
  // last resort.
  if (const char* home = environment("HOME"); IsAbsolute(home)) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // If the buffer is too small, getpwuid_r fails rather than truncating, so the result drops to
  // "/".
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      IsAbsolute(found->pw_dir)) {
    return found->pw_dir;
  }
  return "/";
}

// One of the user's base folders: the variable when it holds an absolute path, otherwise
// the fallback below the home folder.
std::string BaseFolder(const EnvironmentLookup& environment, const char* variable,
                       const char* belowHome) {
  if (const char* value = environment(variable); IsAbsolute(value)) return value;
  return HomeFolder(environment) + "/" + belowHome;
}

}  // namespace

ProgramFolders ProgramFoldersFor(const std::string& executableDirectory,
                                 const EnvironmentLookup& environment,
                                 const WritableFolderTest& writable) {
  namespace fs = std::filesystem;
  ProgramFolders folders;
  const std::string pagesBeside = executableDirectory + "/" + kPagesBesideExecutable;
  std::error_code error;
  if (fs::is_directory(pagesBeside, error)) {
    folders.pages = pagesBeside;
    // A null `writable` means access(2) with W_OK decides.
    folders.portable =
        writable ? writable(executableDirectory) : ::access(executableDirectory.c_str(), W_OK) == 0;
  } else {
    // Example: "/opt/t/bin" gives "/opt/t/bin/../share/trawlbox", which normalizes to
    // "/opt/t/share/trawlbox". `portable` stays false on this branch.
    folders.pages = fs::path(executableDirectory + "/" + TRAWLBOX_PAGES_FROM_BINARY)
                        .lexically_normal()
                        .string();
    // A layout ending in a slash would leave one after normalizing. It is dropped, but a lone "/"
    // is kept.
    if (folders.pages.size() > 1 && folders.pages.back() == '/') folders.pages.pop_back();
  }

  if (folders.portable) {
    folders.configFile = executableDirectory + "/config.ini";
    folders.browserData = executableDirectory + "/" + kPortableBrowserFolder + "/data";
    folders.browserCache = executableDirectory + "/" + kPortableBrowserFolder + "/cache";
  } else {
    const std::string program = std::string("/") + kProgramFolderName;
    folders.configFile =
        BaseFolder(environment, "XDG_CONFIG_HOME", ".config") + program + "/config.ini";
    folders.browserData = BaseFolder(environment, "XDG_DATA_HOME", ".local/share") + program;
    folders.browserCache = BaseFolder(environment, "XDG_CACHE_HOME", ".cache") + program;
  }
  return folders;
}

ProgramFolders RunningProgramFolders() {
  // With no `writable` passed, the executable folder's write access comes from access(2).
  return ProgramFoldersFor(ExecutableDirectory(),
                           [](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace trawlbox
