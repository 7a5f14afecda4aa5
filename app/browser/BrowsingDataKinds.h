#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <vector>

namespace trawlbox {

// One command of the "清除浏览数据" menu and the kinds of the engine's website data it
// removes.
struct BrowsingDataCommand {
  int commandId;
  const char* menuText;
  // The engine's kinds for it; 0 when the engine keeps no such data.
  WebKitWebsiteDataTypes kinds;
};

// The eight clear commands in their menu order:
//
//   2015 "清除所有数据"      all data of the browser profile  -> WEBKIT_WEBSITE_DATA_ALL
//   2010 "清除缓存和Cookie"   all site data: the page storage below plus cookies
//   2009 "清除缓存"          the pages' own storage: local and session storage, IndexedDB,
//                            WebSQL, the offline application cache, service worker
//                            registrations and the Cache API (DOM cache)
//   2011 "清除磁盘缓存"       the HTTP cache: WEBKIT_WEBSITE_DATA_DISK_CACHE, with the memory
//                            cache, which otherwise keeps serving the same resources
//   2008 "清除 Cookie"       WEBKIT_WEBSITE_DATA_COOKIES
//   2014 "清除浏览记录"       nothing: the engine keeps no browsing history of its own (each
//                            view's back-forward list lives and dies with the view)
//   2012 "清除下载记录"       nothing: the engine keeps no download history
//   2013 "清除自动填充表单"    nothing: the engine has no form autofill or password store
//
// Each command still runs the clearing with its (possibly empty) kinds and reports success.
const std::vector<BrowsingDataCommand>& BrowsingDataCommands();

// The kinds of a clear command, or nothing when the id is not one of them.
std::optional<WebKitWebsiteDataTypes> BrowsingDataKindsFor(int commandId);

}  // namespace trawlbox
