// Every shop of the registry has its results table (tests/shops/<key>/results.json, run by the
// window test ShopResults) with a page for each case and at least one product case that the
// engine captures to its end, and its own end-to-end test of its captures
// (tests/e2e/<key>_capture_test.sh).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "capture/shops/ShopRegistry.h"

namespace trawlbox {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = TRAWLBOX_SOURCE_DIR;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ShopCoverageTest, EveryShopHasAResultsTableWithACompletedProductCase) {
  for (const Shop& shop : kShops) {
    const fs::path folder = kSource / "tests" / "shops" / std::string(shop.key);
    const fs::path table = folder / "results.json";
    const auto cases = nlohmann::json::parse(ReadFile(table), nullptr, false);
    if (cases.is_discarded() || !cases.contains("cases") || !cases["cases"].is_array()) {
      ADD_FAILURE() << shop.key << ": no results table at " << table;
      continue;
    }
    int products = 0;
    for (const auto& entry : cases["cases"]) {
      const std::string name = entry.value("name", std::string());
      EXPECT_TRUE(fs::is_regular_file(folder / (name + ".html")))
          << shop.key << ": case \"" << name << "\" has no page " << name << ".html";
      if (entry.value("kind", std::string()) == "product" &&
          entry.value("outcome", std::string()) == "completed") {
        ++products;
      }
    }
    EXPECT_GT(products, 0) << shop.key << ": the results table has no completed product capture";
  }
}

TEST(ShopCoverageTest, EveryShopHasItsEndToEndCaptureTest) {
  for (const Shop& shop : kShops) {
    const fs::path test = kSource / "tests" / "e2e" / (std::string(shop.key) + "_capture_test.sh");
    EXPECT_TRUE(fs::is_regular_file(test)) << shop.key << ": no end-to-end test " << test;
  }
}

// The folders under tests/shops/ are the registry's shops: a table of a shop that is gone (or
// misnamed) would never run.
TEST(ShopCoverageTest, EveryResultsTableBelongsToAShop) {
  for (const auto& entry : fs::directory_iterator(kSource / "tests" / "shops")) {
    const std::string key = entry.path().filename().string();
    bool known = false;
    for (const Shop& shop : kShops) known = known || shop.key == key;
    EXPECT_TRUE(known) << "tests/shops/" << key << " names no shop of the registry";
  }
}

}  // namespace
}  // namespace trawlbox
