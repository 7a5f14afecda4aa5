// The shops the program captures from, one row per shop.
#include "capture/shops/ShopRegistry.h"

namespace trawlbox {
namespace {

// Each address test must keep the structure its shape requires.
constexpr bool RuleIsWellFormed(const AddressRule& rule) {
  if (rule.host.empty()) return false;
  switch (rule.shape) {
    case HostShape::FullHost:
      return rule.host.back() != '.' && rule.host.front() != '.';
    case HostShape::RegistrableDomain:
      return rule.match == AddressMatch::Contains && rule.host.front() != '.' &&
             rule.host.back() != '.';
    case HostShape::LeadingPart:
      return rule.match == AddressMatch::BeginsWith && rule.host.back() == '.' && rule.path.empty();
  }
  return false;
}

constexpr bool AllRulesWellFormed() {
  for (const Shop& shop : kShops) {
    for (const AddressRule& rule : shop.addresses) {
      if (!RuleIsWellFormed(rule)) return false;
    }
  }
  return true;
}
static_assert(AllRulesWellFormed(), "an address test does not have the shape it declares");

// Every shop has exactly one product and one comment script, and no kind twice.
constexpr bool EveryShopHasItsScripts() {
  for (const Shop& shop : kShops) {
    int counts[3] = {};
    for (const ShopScript& script : shop.scripts) ++counts[static_cast<int>(script.kind)];
    if (counts[static_cast<int>(ScriptKind::Product)] != 1 ||
        counts[static_cast<int>(ScriptKind::Comments)] != 1 ||
        counts[static_cast<int>(ScriptKind::QrCode)] > 1) {
      return false;
    }
  }
  return true;
}
static_assert(EveryShopHasItsScripts(),
              "a shop lacks its product or comment script, or has a kind twice");

// Every shop names where it asks a person to log in or pass a check, in a form the matcher
// understands.
constexpr bool EveryShopListsWellFormedWalls() {
  for (const Shop& shop : kShops) {
    if (shop.walls.empty()) return false;
    for (const WallPage& wall : shop.walls) {
      if (wall.host.empty() || wall.host == "." || (!wall.part.empty() && wall.part[0] != '/')) {
        return false;
      }
      for (const char c : wall.host) {
        if (c >= 'A' && c <= 'Z') return false;
      }
    }
  }
  return true;
}
static_assert(EveryShopListsWellFormedWalls(), "a shop lacks its login or verification pages");

}  // namespace

const Shop* FindShop(ShopSite site) {
  for (const Shop& shop : kShops) {
    if (shop.site == site) return &shop;
  }
  return nullptr;
}

const ShopScript* FindScript(ShopSite site, ScriptKind kind) {
  const Shop* shop = FindShop(site);
  if (shop == nullptr) return nullptr;
  for (const ShopScript& script : shop->scripts) {
    if (script.kind == kind) return &script;
  }
  return nullptr;
}

std::string ScriptFileName(const Shop& shop, const ShopScript& script) {
  return std::string(shop.key) + "-" + std::string(ScriptKindName(script.kind)) + ".js";
}

}  // namespace trawlbox
