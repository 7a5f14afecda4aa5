// The shops the program captures from, one row per shop.
#include "capture/shops/ShopRegistry.h"

namespace trawlbox {
namespace {

constexpr std::string_view KindName(ScriptKind kind) {
  switch (kind) {
    case ScriptKind::Product:
      return "product";
    case ScriptKind::QrCode:
      return "qrcode";
    case ScriptKind::Comments:
      return "comments";
  }
  return "";
}

// Script ids are unique over the whole registry: the embedder keys scripts by them.
constexpr bool ScriptIdsAreUnique() {
  for (std::size_t i = 0; i < kScriptIds.size(); ++i) {
    for (std::size_t j = i + 1; j < kScriptIds.size(); ++j) {
      if (kScriptIds[i] == kScriptIds[j]) return false;
    }
  }
  return true;
}
static_assert(ScriptIdsAreUnique(), "two scripts of the registry share an id");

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

// Every shop has exactly one product and one comment script.
constexpr bool EveryShopHasBothScripts() {
  for (const Shop& shop : kShops) {
    int products = 0;
    int comments = 0;
    for (const ShopScript& script : shop.scripts) {
      products += script.kind == ScriptKind::Product;
      comments += script.kind == ScriptKind::Comments;
    }
    if (products != 1 || comments != 1) return false;
  }
  return true;
}
static_assert(EveryShopHasBothScripts(), "a shop lacks its product or comment script");

// The download worker is handed one QR code script.
constexpr bool OneQrCodeScript() {
  int count = 0;
  for (const Shop& shop : kShops) {
    for (const ShopScript& script : shop.scripts) count += script.kind == ScriptKind::QrCode;
  }
  return count == 1;
}
static_assert(OneQrCodeScript(), "the worker is handed exactly one QR code script");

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

int ScriptId(ShopSite site, ScriptKind kind) {
  const Shop* shop = FindShop(site);
  if (shop == nullptr) return 0;
  for (const ShopScript& script : shop->scripts) {
    if (script.kind == kind) return script.id;
  }
  return 0;
}

int QrCodeScriptId() {
  for (const Shop& shop : kShops) {
    for (const ShopScript& script : shop.scripts) {
      if (script.kind == ScriptKind::QrCode) return script.id;
    }
  }
  return 0;
}

std::string ScriptFileName(const Shop& shop, const ShopScript& script) {
  return std::to_string(script.id) + "-" + std::string(shop.key) + "-" +
         std::string(KindName(script.kind)) + ".js";
}

}  // namespace trawlbox
