#pragma once

#include <string>

typedef struct _WebKitWebContext WebKitWebContext;

namespace trawlbox {

// Where a browser profile keeps its site data (cookies, local storage, databases) and its
// disk cache.
struct ProfileFolders {
  std::string data;
  std::string cache;

  bool operator==(const ProfileFolders&) const = default;
};

// The folders of a user data folder the user named: "<folder>/data" and "<folder>/cache".
ProfileFolders ProfileFoldersIn(const std::string& userDataFolder);

// The program's own profile when no user data folder is named: the browser data and cache
// folders of the running copy (RunningProgramFolders).
ProfileFolders DefaultProfileFolders();

// The browser profile of a pair of folders: one WebKitWebContext with its website data
// manager per data folder, shared by every view made with it, so the windows of one user
// data folder share logins and site storage and a window of another folder has its own.
// Cookies are kept on disk in "<data>/cookies.sqlite", so they outlive the program; the
// pages of the "assets" folder are served by the context (AssetScheme).
//
// The context lives while someone holds it; asking again for the same data folder (also
// under another spelling of its path) while it lives gives the same context.
// UI thread only.
class BrowserProfile {
 public:
  static constexpr const char* kCookieFile = "cookies.sqlite";
  // The file in the data folder through which one running copy of the program claims the
  // profile (FolderLock).
  static constexpr const char* kLockFile = "trawlbox.lock";

  // Creates the folders when missing and returns a new reference to the profile's context
  // (g_object_unref when done), or null with `error` set to the errno of the folder that
  // could not be created.
  static WebKitWebContext* ContextFor(const ProfileFolders& folders, int& error);
  // The context of a data folder if one lives, without a new reference; else null.
  static WebKitWebContext* Existing(const std::string& dataFolder);
};

}  // namespace trawlbox
