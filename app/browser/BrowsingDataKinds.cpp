/*
 * Maps each clear command id to its menu text and the engine's data kinds through one static
 * table, searched linearly.
 */
#include "app/browser/BrowsingDataKinds.h"

#include "app/window/CommandIds.h"

namespace trawlbox {

namespace {

// Or-ing the enum's flags yields an unsigned value; this casts it back to the enum type that the
// table's field holds.
constexpr auto Kinds(unsigned bits) { return static_cast<WebKitWebsiteDataTypes>(bits); }

// What pages keep for themselves.
constexpr unsigned kPageStorage =
    WEBKIT_WEBSITE_DATA_LOCAL_STORAGE | WEBKIT_WEBSITE_DATA_SESSION_STORAGE |
    WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES | WEBKIT_WEBSITE_DATA_WEBSQL_DATABASES |
    WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE |
    WEBKIT_WEBSITE_DATA_SERVICE_WORKER_REGISTRATIONS | WEBKIT_WEBSITE_DATA_DOM_CACHE;

}  // namespace

const std::vector<BrowsingDataCommand>& BrowsingDataCommands() {
  // The table is built once, on the first call. Entries with Kinds(0) still match a lookup, so
  // their ids count as clear commands.
  static const std::vector<BrowsingDataCommand> commands = {
      {kCommandClearAll, "清除所有数据", WEBKIT_WEBSITE_DATA_ALL},
      {kCommandClearCacheAndCookies, "清除缓存和Cookie",
       Kinds(kPageStorage | WEBKIT_WEBSITE_DATA_COOKIES)},
      {kCommandClearCache, "清除缓存", Kinds(kPageStorage)},
      {kCommandClearDiskCache, "清除磁盘缓存",
       Kinds(WEBKIT_WEBSITE_DATA_DISK_CACHE | WEBKIT_WEBSITE_DATA_MEMORY_CACHE)},
      {kCommandClearCookies, "清除 Cookie", WEBKIT_WEBSITE_DATA_COOKIES},
      {kCommandClearHistory, "清除浏览记录", Kinds(0)},
      {kCommandClearDownloads, "清除下载记录", Kinds(0)},
      {kCommandClearAutofill, "清除自动填充表单", Kinds(0)},
  };
  return commands;
}

std::optional<WebKitWebsiteDataTypes> BrowsingDataKindsFor(int commandId) {
  for (const BrowsingDataCommand& command : BrowsingDataCommands()) {
    // The first entry with a matching id wins.
    if (command.commandId == commandId) return command.kinds;
  }
  return std::nullopt;
}

}  // namespace trawlbox
