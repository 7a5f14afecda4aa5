// The extraction scripts' texts, loaded once from the embedded scripts.
#include "capture/shops/ScriptTable.h"

#include "capture/shops/EmbeddedScripts.h"

namespace trawlbox {

ScriptTable::ScriptTable() {
  std::size_t next = 0;
  for (const Shop& shop : kShops) {
    for (const ShopScript& script : shop.scripts) {
      // Slots fill in the walk Text repeats, row by row and each row's scripts in order, so both
      // loops must keep that order for an index to find its text.
      texts_[next++] = std::string(EmbeddedScriptText(shop.site, script.kind));
    }
  }
}

const std::string& ScriptTable::Text(ShopSite site, ScriptKind kind) const {
  static const std::string kNone;
  std::size_t next = 0;
  for (const Shop& shop : kShops) {
    for (const ShopScript& script : shop.scripts) {
      // Here next counts the scripts before this one: Tmall's QrCode script is slot 3, after
      // Taobao's two and Tmall's Product.
      if (shop.site == site && script.kind == kind) return texts_[next];
      ++next;
    }
  }
  // kNone is static, so the reference stays valid when no row names that script.
  return kNone;
}

}  // namespace trawlbox
