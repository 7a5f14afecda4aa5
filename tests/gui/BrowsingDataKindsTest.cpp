// The engine's kinds of website data behind each clear command of the menu.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/browser/BrowsingDataKinds.h"
#include "app/frame/MainMenu.h"

namespace trawlbox {
namespace {

// Picks the clear menu by its exact label; if several menus carry that label, the last one wins.
// BrowsingDataCommands must then match that menu's items one to one by position: same count, same
// command id and same text. Reordering either list without the other fails here.
TEST(BrowsingDataKinds, EveryClearMenuItemHasItsKindsInMenuOrder) {
  const MenuSpec* clearMenu = nullptr;
  for (const MenuSpec& menu : MainMenuSpec()) {
    // The label is wrapped in std::string so the comparison is by content, not by pointer.
    if (std::string(menu.label) == "清除浏览数据(&C)") clearMenu = &menu;
  }
  ASSERT_NE(clearMenu, nullptr);
  const auto& commands = BrowsingDataCommands();
  // This is an ASSERT so the indexed loop below never reads past the end of either list.
  ASSERT_EQ(commands.size(), clearMenu->items.size());
  for (size_t i = 0; i < commands.size(); ++i) {
    EXPECT_EQ(commands[i].commandId, clearMenu->items[i].commandId) << i;
    EXPECT_STREQ(commands[i].menuText, clearMenu->items[i].label) << i;
  }
}

// BrowsingDataKindsFor yields an optional-like value. For commands outside the clear menu it is
// empty, not a zero mask.
TEST(BrowsingDataKinds, OtherCommandsHaveNone) {
  EXPECT_FALSE(BrowsingDataKindsFor(kCommandAbout));
  EXPECT_FALSE(BrowsingDataKindsFor(kCommandUserAgent));
}

// kPageStorage collects the storage kinds a page keeps for itself, while kHttpCache is the disk
// cache alone. The cases use them to tell the cache commands apart.
constexpr unsigned kPageStorage =
    WEBKIT_WEBSITE_DATA_LOCAL_STORAGE | WEBKIT_WEBSITE_DATA_SESSION_STORAGE |
    WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES | WEBKIT_WEBSITE_DATA_WEBSQL_DATABASES |
    WEBKIT_WEBSITE_DATA_SERVICE_WORKER_REGISTRATIONS | WEBKIT_WEBSITE_DATA_DOM_CACHE;
constexpr unsigned kHttpCache = WEBKIT_WEBSITE_DATA_DISK_CACHE;

struct KindsCase {
  const char* name;
  int commandId;
  // A zero mask here means that only the keeps side is checked.
  unsigned removes;  // kinds the command must remove
  unsigned keeps;    // kinds it must leave alone
};

void PrintTo(const KindsCase& c, std::ostream* os) { *os << c.name; }

class BrowsingDataKindsOf : public testing::TestWithParam<KindsCase> {};

// The first check passes when every bit of removes is set in the kinds, and the second when no bit
// of keeps is set. Bits in neither mask are free. Example: CookiesOnly has removes = COOKIES and
// keeps = ALL without COOKIES, so within ALL the kinds must be exactly cookies.
TEST_P(BrowsingDataKindsOf, RemovesWhatItSaysAndKeepsTheRest) {
  const KindsCase& c = GetParam();
  const auto kinds = BrowsingDataKindsFor(c.commandId);
  // The value must be present before it is dereferenced, so the no-data cases need a present but
  // empty mask.
  ASSERT_TRUE(kinds);
  EXPECT_EQ(*kinds & c.removes, c.removes);
  EXPECT_EQ(*kinds & c.keeps, 0u);
}

// The name generator turns each case name into the test's name, so names must stay unique and be
// valid gtest identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrowsingDataKindsOf,
    testing::Values(
        KindsCase{"AllDataRemovesEverything", kCommandClearAll, WEBKIT_WEBSITE_DATA_ALL, 0},
        KindsCase{"CacheAndCookiesIsPageStoragePlusCookies", kCommandClearCacheAndCookies,
                  kPageStorage | WEBKIT_WEBSITE_DATA_COOKIES, kHttpCache},
        KindsCase{"CacheIsThePagesOwnStorage", kCommandClearCache, kPageStorage,
                  WEBKIT_WEBSITE_DATA_COOKIES | kHttpCache},
        KindsCase{"DiskCacheIsTheHttpCache", kCommandClearDiskCache,
                  kHttpCache | WEBKIT_WEBSITE_DATA_MEMORY_CACHE,
                  kPageStorage | WEBKIT_WEBSITE_DATA_COOKIES},
        KindsCase{"CookiesOnly", kCommandClearCookies, WEBKIT_WEBSITE_DATA_COOKIES,
                  WEBKIT_WEBSITE_DATA_ALL & ~WEBKIT_WEBSITE_DATA_COOKIES},
        // The engine keeps no history, download list, autofill or passwords: nothing else
        // may go in their place.
        KindsCase{"HistoryTouchesNoData", kCommandClearHistory, 0, WEBKIT_WEBSITE_DATA_ALL},
        KindsCase{"DownloadsTouchNoData", kCommandClearDownloads, 0, WEBKIT_WEBSITE_DATA_ALL},
        KindsCase{"AutofillTouchesNoData", kCommandClearAutofill, 0, WEBKIT_WEBSITE_DATA_ALL}),
    [](const testing::TestParamInfo<KindsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trawlbox
