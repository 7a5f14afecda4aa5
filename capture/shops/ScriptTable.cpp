// The extraction scripts' texts, loaded once from the embedded scripts.
#include "capture/shops/ScriptTable.h"

#include "capture/shops/EmbeddedScripts.h"

namespace trawlbox {

ScriptTable::ScriptTable() {
  for (std::size_t i = 0; i < kScriptIds.size(); ++i) {
    texts_[i] = std::string(FindEmbeddedScript(kScriptIds[i]));
  }
}

const std::string& ScriptTable::Text(int id) const {
  static const std::string kNone;
  for (std::size_t i = 0; i < kScriptIds.size(); ++i) {
    if (kScriptIds[i] == id) return texts_[i];
  }
  return kNone;
}

}  // namespace trawlbox
