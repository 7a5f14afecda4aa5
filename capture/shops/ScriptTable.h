// The extraction scripts' texts, loaded once from the embedded scripts.
#pragma once

#include <array>
#include <string>

#include "capture/shops/ShopRegistry.h"

namespace trawlbox {

// The script texts, loaded once from the program's embedded scripts and never changed. A
// script the program does not carry is empty text (running it gives "null").
class ScriptTable {
 public:
  ScriptTable();
  // The text of script `id`; empty for an id not in the table.
  const std::string& Text(int id) const;

 private:
  std::array<std::string, kScriptIds.size()> texts_;
};

}  // namespace trawlbox
