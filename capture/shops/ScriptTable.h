// The extraction scripts' texts, loaded once from the embedded scripts.
#pragma once

#include <array>
#include <string>

#include "capture/shops/ShopRegistry.h"

namespace trawlbox {

// The script texts of the shops' rows, loaded once from the program's embedded scripts and
// never changed. A script the program does not carry is empty text (running it gives "null").
class ScriptTable {
 public:
  ScriptTable();
  // The text of the shop's script of that kind; empty when its row names none (and for
  // Unsupported).
  const std::string& Text(ShopSite site, ScriptKind kind) const;

 private:
  std::array<std::string, kScriptCount> texts_;  // shop by shop, each in its row's order
};

}  // namespace trawlbox
