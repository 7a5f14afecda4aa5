#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "capture/pagedata/ResponseObserver.h"
#include "capture/shops/EmbeddedScripts.h"
#include "capture/shops/ShopRegistry.h"
#include "capture/shops/ShopSite.h"

namespace trawlbox {
namespace {

std::string NameOf(const testing::TestParamInfo<Shop>& info) {
  return "shop_" + std::string(info.param.key);
}

}  // namespace

void PrintTo(const Shop& shop, std::ostream* out) { *out << shop.key; }

namespace {

class ShopRegistryTest : public testing::TestWithParam<Shop> {};

const std::filesystem::path kSourceDir = TRAWLBOX_SOURCE_DIR;

// A shop is its row, its script files and its fixture folders: every file and folder the row
// names is in the source tree.
TEST_P(ShopRegistryTest, ItsScriptFilesAndFixtureFoldersExist) {
  const Shop& shop = GetParam();
  EXPECT_FALSE(shop.key.empty());
  EXPECT_FALSE(shop.displayName.empty());
  for (const ShopScript& script : shop.scripts) {
    const std::filesystem::path file =
        kSourceDir / "capture/shops/scripts" / ScriptFileName(shop, script);
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
  }
  ASSERT_FALSE(shop.fixtureFolders.empty()) << "a shop needs a fixture shop";
  for (std::string_view folder : shop.fixtureFolders) {
    const std::filesystem::path path = kSourceDir / "tests/e2e/fixtures" / folder;
    EXPECT_TRUE(std::filesystem::is_directory(path)) << path;
  }
}

std::string ReadSource(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the program runs for a script is the shared prelude, the shop's shared file when it
// has one, and the script file, as they are in the source tree.
TEST_P(ShopRegistryTest, EachScriptIsEmbeddedAfterThePreludeAndTheShopsSharedFile) {
  const Shop& shop = GetParam();
  const std::filesystem::path folder = kSourceDir / "capture/shops/scripts";
  std::string front = ReadSource(folder / "prelude.js");
  ASSERT_FALSE(front.empty());
  const std::filesystem::path shared = folder / (std::string(shop.key) + "-shared.js");
  if (std::filesystem::exists(shared)) front += ReadSource(shared);
  for (const ShopScript& script : shop.scripts) {
    const EmbeddedScript* embedded = FindEmbeddedScriptEntry(script.id);
    ASSERT_NE(embedded, nullptr) << script.id;
    EXPECT_EQ(embedded->text, front + ReadSource(folder / ScriptFileName(shop, script)))
        << script.id;
  }
}

std::string HostOf(std::string_view address) {
  const std::size_t start = address.find("://") + 3;
  return std::string(address.substr(start, address.find('/', start) - start));
}

// The fixture shop serves the shop's example page and answers its data interfaces.
TEST_P(ShopRegistryTest, ItsFixtureServesItsPagesAndDataInterfaces) {
  const Shop& shop = GetParam();
  std::vector<std::string> hosts = {HostOf(shop.exampleAddress)};
  for (const DataInterface& interface : shop.interfaces) hosts.push_back(HostOf(interface.origin));
  for (const std::string& host : hosts) {
    EXPECT_NE(std::find(shop.fixtureFolders.begin(), shop.fixtureFolders.end(), host),
              shop.fixtureFolders.end())
        << host << " is no fixture folder of " << shop.key;
  }
}

// Every script a row names is carried by the program under the file name the row gives it,
// is not empty, and declares and then calls the function the row names.
TEST_P(ShopRegistryTest, EveryScriptIsEmbeddedUnderItsNameAndCallsItsFunction) {
  const Shop& shop = GetParam();
  for (const ShopScript& script : shop.scripts) {
    SCOPED_TRACE(script.id);
    const EmbeddedScript* embedded = FindEmbeddedScriptEntry(script.id);
    ASSERT_NE(embedded, nullptr) << "no capture/shops/scripts/" << ScriptFileName(shop, script);
    EXPECT_EQ(embedded->fileName, ScriptFileName(shop, script));
    const std::string text(embedded->text);
    EXPECT_FALSE(text.empty());
    const std::string name(script.function);
    const std::regex declaration("(^|\\n)function " + name + "\\s*\\(");
    const std::regex call("\\n" + name + "\\(\\);?\\s*$");
    EXPECT_TRUE(std::regex_search(text, declaration)) << "no declaration of " << name;
    EXPECT_TRUE(std::regex_search(text, call)) << "the script does not end by calling " << name;
  }
}

TEST_P(ShopRegistryTest, AnAddressOfTheShopSelectsItsScripts) {
  const Shop& shop = GetParam();
  const ShopSite site = ClassifyAddress(shop.exampleAddress);
  EXPECT_EQ(site, shop.site) << shop.exampleAddress;
  ASSERT_NE(FindShop(site), nullptr);
  EXPECT_EQ(FindShop(site)->key, shop.key);
  EXPECT_EQ(ProductScriptId(site), ScriptId(shop.site, ScriptKind::Product));
  EXPECT_EQ(CommentScriptId(site), ScriptId(shop.site, ScriptKind::Comments));
}

// Each data interface of a shop is watched by the response observer, setting its variable.
TEST_P(ShopRegistryTest, TheObserverWatchesTheShopsDataInterfaces) {
  const std::vector<AnswerRule> rules = AnswerRules({});
  for (const DataInterface& interface : GetParam().interfaces) {
    const std::string text = std::string(interface.origin) + std::string(interface.path);
    bool watched = false;
    for (const AnswerRule& rule : rules) {
      watched |= rule.addressText == text && rule.variable == interface.variable &&
                 rule.handling == interface.handling;
    }
    EXPECT_TRUE(watched) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Shops, ShopRegistryTest, testing::ValuesIn(kShops), NameOf);

// Scripts load in ascending id order, shop by shop, so the rows keep their ids in order.
TEST(ShopRegistry, ScriptIdsAscendInLoadingOrder) {
  EXPECT_TRUE(std::is_sorted(kScriptIds.begin(), kScriptIds.end()));
  EXPECT_EQ(std::set<int>(kScriptIds.begin(), kScriptIds.end()).size(), kScriptIds.size());
}

// The one QR code script belongs to the shop whose row lists it, and to no other.
TEST(ShopRegistry, TheQrCodeScriptBelongsToItsShopOnly) {
  int owners = 0;
  for (const Shop& shop : kShops) {
    const int id = ScriptId(shop.site, ScriptKind::QrCode);
    if (id == 0) continue;
    ++owners;
    EXPECT_EQ(id, QrCodeScriptId()) << shop.key;
  }
  EXPECT_EQ(owners, 1);
}

// Each value of ShopSite before Unsupported has exactly one row, and Unsupported none.
TEST(ShopRegistry, EveryShopSiteHasOneRow) {
  std::set<ShopSite> sites;
  for (const Shop& shop : kShops) {
    EXPECT_NE(shop.site, ShopSite::Unsupported) << shop.key;
    EXPECT_TRUE(sites.insert(shop.site).second) << shop.key << " has two rows";
  }
  EXPECT_EQ(sites.size(), static_cast<std::size_t>(ShopSite::Unsupported));
  EXPECT_EQ(FindShop(ShopSite::Unsupported), nullptr);
}

// Every folder of the fixture shops belongs to a shop's row: a shop's files are found from
// its row.
TEST(ShopRegistry, EveryFixtureFolderBelongsToAShop) {
  std::set<std::string, std::less<>> named;
  for (const Shop& shop : kShops)
    named.insert(shop.fixtureFolders.begin(), shop.fixtureFolders.end());
  for (const auto& entry : std::filesystem::directory_iterator(kSourceDir / "tests/e2e/fixtures")) {
    if (!entry.is_directory()) continue;
    EXPECT_TRUE(named.contains(entry.path().filename().string()))
        << entry.path() << " belongs to no shop row";
  }
}

}  // namespace
}  // namespace trawlbox
