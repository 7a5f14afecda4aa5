// Looking up the extraction scripts compiled into the program by shop and kind.
#include "capture/shops/EmbeddedScripts.h"

namespace trawlbox {

const EmbeddedScript* FindEmbeddedScript(std::string_view shop, ScriptKind kind) {
  for (const EmbeddedScript& script : EmbeddedScripts()) {
    if (script.shop == shop && script.kind == kind) return &script;
  }
  return nullptr;
}

std::string_view EmbeddedScriptText(ShopSite site, ScriptKind kind) {
  const Shop* shop = FindShop(site);
  const EmbeddedScript* script = shop != nullptr ? FindEmbeddedScript(shop->key, kind) : nullptr;
  return script != nullptr ? script->text : std::string_view();
}

}  // namespace trawlbox
