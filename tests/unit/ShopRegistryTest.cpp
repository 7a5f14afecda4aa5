#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/TextUnits.h"
#include "capture/pagedata/ResponseObserver.h"
#include "capture/shops/EmbeddedScripts.h"
#include "capture/shops/LoginWall.h"
#include "capture/shops/OriginalPictureAddress.h"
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
const std::filesystem::path kScriptFolder = kSourceDir / "capture/shops/scripts";

// The key names the shop's script files ("<key>-<kind>.js", which the build reads back as
// shop and kind) and its archive lines.
TEST_P(ShopRegistryTest, ItsKeyCanNameItsScriptFiles) {
  const Shop& shop = GetParam();
  EXPECT_TRUE(std::regex_match(std::string(shop.key), std::regex("[a-z0-9]+"))) << shop.key;
  EXPECT_FALSE(shop.displayName.empty());
}

// The currencies a row gives shown prices are ISO 4217 codes.
TEST_P(ShopRegistryTest, ItsPriceCurrenciesAreCodes) {
  const Shop& shop = GetParam();
  const std::regex code("[A-Z]{3}");
  EXPECT_TRUE(shop.currency.empty() || std::regex_match(std::string(shop.currency), code));
  EXPECT_TRUE(std::regex_match(std::string(shop.yenSignCurrency), code));
}

// A shop is its row, its script files and its fixture folders: every file and folder the row
// names is in the source tree.
TEST_P(ShopRegistryTest, ItsScriptFilesAndFixtureFoldersExist) {
  const Shop& shop = GetParam();
  for (const ShopScript& script : shop.scripts) {
    const std::filesystem::path file = kScriptFolder / ScriptFileName(shop, script);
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
// has one, and the script file, as they are in the source tree; it is found by the shop's
// key and the script's kind, under the file name the row gives it.
TEST_P(ShopRegistryTest, EachScriptIsEmbeddedAfterThePreludeAndTheShopsSharedFile) {
  const Shop& shop = GetParam();
  std::string front = ReadSource(kScriptFolder / "prelude.js");
  ASSERT_FALSE(front.empty());
  const std::filesystem::path shared = kScriptFolder / (std::string(shop.key) + "-shared.js");
  if (std::filesystem::exists(shared)) front += ReadSource(shared);
  for (const ShopScript& script : shop.scripts) {
    const std::string fileName = ScriptFileName(shop, script);
    const EmbeddedScript* embedded = FindEmbeddedScript(shop.key, script.kind);
    ASSERT_NE(embedded, nullptr) << "no capture/shops/scripts/" << fileName;
    EXPECT_EQ(embedded->fileName, fileName);
    EXPECT_EQ(embedded->text, front + ReadSource(kScriptFolder / fileName)) << fileName;
    EXPECT_EQ(EmbeddedScriptText(shop.site, script.kind), embedded->text) << fileName;
  }
}

// Every script a row names declares and then calls the function the row names.
TEST_P(ShopRegistryTest, EveryScriptCallsItsFunction) {
  const Shop& shop = GetParam();
  for (const ShopScript& script : shop.scripts) {
    SCOPED_TRACE(ScriptFileName(shop, script));
    const std::string text(EmbeddedScriptText(shop.site, script.kind));
    ASSERT_FALSE(text.empty());
    const std::string name(script.function);
    const std::regex declaration("(^|\\n)function " + name + "\\s*\\(");
    const std::regex call("\\n" + name + "\\(\\);?\\s*$");
    EXPECT_TRUE(std::regex_search(text, declaration)) << "no declaration of " << name;
    EXPECT_TRUE(std::regex_search(text, call)) << "the script does not end by calling " << name;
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

// An address that passes the test, built from the test's own parts.
std::string AddressPassing(const AddressRule& rule) {
  std::string host(rule.host);
  if (rule.shape == HostShape::RegistrableDomain) host = "shop." + host;
  if (rule.shape == HostShape::LeadingPart) host += "de";
  const std::string path = rule.path.empty() ? "/x" : std::string(rule.path) + "x";
  return "https://" + host + path;
}

// Each of the shop's address tests decides for the shop: no test of a shop before it in the
// registry takes its addresses away.
TEST_P(ShopRegistryTest, EachOfItsAddressTestsClassifiesAsTheShop) {
  const Shop& shop = GetParam();
  ASSERT_FALSE(shop.addresses.empty());
  EXPECT_EQ(ClassifyAddress(shop.exampleAddress), shop.site) << shop.exampleAddress;
  for (const AddressRule& rule : shop.addresses) {
    EXPECT_EQ(ClassifyAddress(AddressPassing(rule)), shop.site) << AddressPassing(rule);
  }
  ASSERT_NE(FindShop(shop.site), nullptr);
  EXPECT_EQ(FindShop(shop.site)->key, shop.key);
}

// Each data interface of the shop is well-formed and the response observer's choice for a
// request to it: an interface of another shop (or a rule ranked before it) never catches its
// requests.
TEST_P(ShopRegistryTest, TheObserverChoosesEachOfItsDataInterfaces) {
  const std::vector<AnswerRule> rules = AnswerRules({});
  for (const DataInterface& interface : GetParam().interfaces) {
    const std::string text = std::string(interface.origin) + std::string(interface.path);
    SCOPED_TRACE(text);
    EXPECT_TRUE(interface.origin.starts_with("https://"));
    EXPECT_EQ(HostOf(interface.origin), AsciiLower(HostOf(interface.origin)));
    EXPECT_EQ(interface.origin.find('/', 8), std::string_view::npos) << "no path in an origin";
    EXPECT_TRUE(interface.path.starts_with('/'));
    EXPECT_FALSE(interface.variable.empty());
    const std::string request = text + (text.find('?') == std::string::npos ? "?" : "&") + "t=1";
    const auto chosen = std::find_if(rules.begin(), rules.end(), [&](const AnswerRule& rule) {
      return request.find(rule.addressText) != std::string::npos;
    });
    ASSERT_NE(chosen, rules.end());
    EXPECT_EQ(chosen->addressText, text);
    EXPECT_EQ(chosen->variable, interface.variable);
    EXPECT_EQ(chosen->handling, interface.handling);
  }
}

// An address on the wall's host pattern whose path and query contain its part.
std::string AddressOn(const WallPage& wall) {
  std::string host(wall.host);
  if (host.starts_with('.')) host = "www" + host;
  if (host.ends_with('.')) host += "com";
  return "https://" + host + (wall.part.empty() ? "/" : std::string(wall.part));
}

// Every login or verification page of the shop is one the matcher finds, and none of them
// covers the shop's product pages or its data interfaces (an unattended run would wait for a
// person on every page).
TEST_P(ShopRegistryTest, ItsWallsAreFoundAndCoverNoneOfItsPages) {
  const Shop& shop = GetParam();
  ASSERT_FALSE(shop.walls.empty()) << "a shop names its login and verification pages";
  for (const WallPage& wall : shop.walls) {
    EXPECT_TRUE(IsLoginWallAddress(AddressOn(wall))) << AddressOn(wall);
  }
  EXPECT_FALSE(IsLoginWallAddress(shop.exampleAddress)) << shop.exampleAddress;
  for (const AddressRule& rule : shop.addresses) {
    EXPECT_FALSE(IsLoginWallAddress(AddressPassing(rule))) << AddressPassing(rule);
  }
  for (const DataInterface& interface : shop.interfaces) {
    const std::string address = std::string(interface.origin) + std::string(interface.path);
    EXPECT_FALSE(IsLoginWallAddress(address)) << address;
  }
}

// The shop names the image hosts of its pictures, each a plain domain with a rule, and its
// fixture shop serves pictures from at least one of them.
TEST_P(ShopRegistryTest, ItsImageHostsAreWellFormedAndServeItsFixturePictures) {
  const Shop& shop = GetParam();
  ASSERT_FALSE(shop.imageHosts.empty()) << "a shop names the image hosts of its pictures";
  for (const ImageHost& imageHost : shop.imageHosts) {
    const std::string domain(imageHost.domain);
    EXPECT_TRUE(std::regex_match(domain, std::regex("([a-z0-9-]+\\.)+[a-z]+"))) << domain;
    EXPECT_NE(imageHost.original, nullptr) << domain;
  }
  const bool served = std::any_of(
      shop.fixtureFolders.begin(), shop.fixtureFolders.end(), [&](std::string_view folder) {
        return std::any_of(shop.imageHosts.begin(), shop.imageHosts.end(),
                           [&](const ImageHost& imageHost) {
                             return folder == imageHost.domain ||
                                    folder.ends_with("." + std::string(imageHost.domain));
                           });
      });
  EXPECT_TRUE(served) << "no fixture folder of " << shop.key << " is on one of its image hosts";
}

INSTANTIATE_TEST_SUITE_P(Shops, ShopRegistryTest, testing::ValuesIn(kShops), NameOf);

// Each value of ShopSite before Unsupported has exactly one row, and Unsupported none; no two
// rows share a key.
TEST(ShopRegistry, EveryShopSiteHasOneRow) {
  std::set<ShopSite> sites;
  std::set<std::string_view> keys;
  for (const Shop& shop : kShops) {
    EXPECT_NE(shop.site, ShopSite::Unsupported) << shop.key;
    EXPECT_TRUE(sites.insert(shop.site).second) << shop.key << " has two rows";
    EXPECT_TRUE(keys.insert(shop.key).second) << shop.key << " names two rows";
  }
  EXPECT_EQ(sites.size(), static_cast<std::size_t>(ShopSite::Unsupported));
  EXPECT_EQ(FindShop(ShopSite::Unsupported), nullptr);
}

// Every script file belongs to a row: a script or a shared file of a shop, or the prelude.
// The program carries exactly the scripts the rows name.
TEST(ShopRegistry, EveryScriptFileAndEmbeddedScriptBelongsToARow) {
  std::set<std::string> named = {"prelude.js"};
  for (const Shop& shop : kShops) {
    named.insert(std::string(shop.key) + "-shared.js");
    for (const ShopScript& script : shop.scripts) named.insert(ScriptFileName(shop, script));
  }
  for (const auto& entry : std::filesystem::directory_iterator(kScriptFolder)) {
    EXPECT_TRUE(named.contains(entry.path().filename().string()))
        << entry.path() << " belongs to no shop row";
  }
  std::size_t carried = 0;
  for (const Shop& shop : kShops) {
    for (const ShopScript& script : shop.scripts) {
      carried += FindEmbeddedScript(shop.key, script.kind) != nullptr;
    }
  }
  EXPECT_EQ(carried, kScriptCount);
  EXPECT_EQ(EmbeddedScripts().size(), kScriptCount) << "the program carries a script no row names";
}

// No data-interface host belongs to two shops: the page variables of a shop come only from
// its own interfaces.
TEST(ShopRegistry, NoTwoShopsShareADataInterfaceHost) {
  std::map<std::string, std::string_view> owners;
  for (const Shop& shop : kShops) {
    for (const DataInterface& interface : shop.interfaces) {
      const auto [owner, added] = owners.emplace(HostOf(interface.origin), shop.key);
      EXPECT_EQ(owner->second, shop.key) << owner->first << " is claimed by two shops";
    }
  }
}

// Where one image host is, or lies below, another (in the same row or in two), both name the
// same rule: which row comes first never changes a picture's original.
TEST(ShopRegistry, OverlappingImageHostsNameTheSameRule) {
  std::vector<std::pair<std::string_view, const ImageHost*>> all;
  for (const Shop& shop : kShops) {
    for (const ImageHost& imageHost : shop.imageHosts) all.emplace_back(shop.key, &imageHost);
  }
  for (const auto& [shopA, a] : all) {
    for (const auto& [shopB, b] : all) {
      const std::string below = "." + std::string(b->domain);
      if (a->domain == b->domain || a->domain.ends_with(below)) {
        EXPECT_EQ(a->original, b->original)
            << a->domain << " of " << shopA << " and " << b->domain << " of " << shopB;
      }
    }
  }
}

// The original-picture lookup reads the rows: a picture on a shop's image host (or a host
// below it) gets that host's rule, and a host that no row names keeps its address.
TEST(ShopRegistry, TheOriginalPictureLookupUsesTheRowsImageHosts) {
  const std::string preview = "/p/X.jpg_400x400q90.jpg?w=1";
  for (const Shop& shop : kShops) {
    for (const ImageHost& imageHost : shop.imageHosts) {
      for (const std::string& host :
           {std::string(imageHost.domain), "img1." + std::string(imageHost.domain)}) {
        const std::string address = "https://" + host + preview;
        EXPECT_EQ(OriginalPictureAddress(address), imageHost.original(address)) << address;
      }
    }
  }
  const std::string elsewhere = "https://pictures.example" + preview;
  EXPECT_EQ(OriginalPictureAddress(elsewhere), elsewhere);
  EXPECT_FALSE(IsOriginalPictureAddress(elsewhere));
}

// Every folder of the fixture shops belongs to a shop's row: a shop's files are found from
// its row. A folder on an image host belongs to a shop that names that image host.
TEST(ShopRegistry, EveryFixtureFolderBelongsToAShop) {
  std::map<std::string, std::vector<const Shop*>, std::less<>> owners;
  for (const Shop& shop : kShops) {
    for (std::string_view folder : shop.fixtureFolders)
      owners[std::string(folder)].push_back(&shop);
  }
  for (const auto& entry : std::filesystem::directory_iterator(kSourceDir / "tests/e2e/fixtures")) {
    if (!entry.is_directory()) continue;
    EXPECT_TRUE(owners.contains(entry.path().filename().string()))
        << entry.path() << " belongs to no shop row";
  }
  for (const auto& [folder, shops] : owners) {
    for (const Shop& other : kShops) {
      for (const ImageHost& imageHost : other.imageHosts) {
        if (folder != imageHost.domain && !folder.ends_with("." + std::string(imageHost.domain)))
          continue;
        for (const Shop* shop : shops) {
          const bool names =
              std::any_of(shop->imageHosts.begin(), shop->imageHosts.end(),
                          [&](const ImageHost& own) { return own.domain == imageHost.domain; });
          EXPECT_TRUE(names) << folder << " of " << shop->key << " is on the image host "
                             << imageHost.domain << ", which its row does not name";
        }
      }
    }
  }
}

}  // namespace
}  // namespace trawlbox
