#include "app/browser/BrowserProfile.h"

#include <errno.h>
#include <glib.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>

#include "app/browser/AssetScheme.h"
#include "app/browser/BrowserView.h"
#include "settings/ProgramFolders.h"

namespace trawlbox {

namespace {

// Live contexts by the real path of their data folder. An entry goes when its context is
// finalised (weak reference).
std::map<std::string, WebKitWebContext*>& LiveContexts() {
  static std::map<std::string, WebKitWebContext*> contexts;
  return contexts;
}

// The folder's path with links and "." / ".." resolved, so that two spellings of one folder
// find one profile; the path as given when it cannot be resolved.
std::string RealPath(const std::string& folder) {
  std::unique_ptr<char, decltype(&free)> resolved(realpath(folder.c_str(), nullptr), &free);
  return resolved ? std::string(resolved.get()) : folder;
}

}  // namespace

ProfileFolders ProfileFoldersIn(const std::string& userDataFolder) {
  return {userDataFolder + "/data", userDataFolder + "/cache"};
}

ProfileFolders DefaultProfileFolders() {
  const ProgramFolders program = RunningProgramFolders();
  return {program.browserData, program.browserCache};
}

WebKitWebContext* BrowserProfile::Existing(const std::string& dataFolder) {
  const auto found = LiveContexts().find(RealPath(dataFolder));
  return found == LiveContexts().end() ? nullptr : found->second;
}

WebKitWebContext* BrowserProfile::ContextFor(const ProfileFolders& folders, int& error) {
  for (const std::string* folder : {&folders.data, &folders.cache}) {
    if (g_mkdir_with_parents(folder->c_str(), 0700) != 0) {
      error = errno;
      return nullptr;
    }
  }
  const std::string key = RealPath(folders.data);
  if (WebKitWebContext* existing = Existing(key)) {
    return WEBKIT_WEB_CONTEXT(g_object_ref(existing));
  }

  WebKitWebContext* context = CreateWebContext(folders.data, folders.cache, AssetsFolder());
  // Without a storage of their own the engine keeps cookies in memory only: every start
  // would mean logging in again.
  const std::string cookies = folders.data + "/" + kCookieFile;
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(
          webkit_web_context_get_website_data_manager(context)),
      cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  LiveContexts()[key] = context;
  auto* heapKey = new std::string(key);
  g_object_weak_ref(
      G_OBJECT(context),
      +[](gpointer data, GObject* gone) {
        std::unique_ptr<std::string> key(static_cast<std::string*>(data));
        const auto found = LiveContexts().find(*key);
        if (found != LiveContexts().end() && G_OBJECT(found->second) == gone) {
          LiveContexts().erase(found);
        }
      },
      heapKey);
  return context;
}

}  // namespace trawlbox
