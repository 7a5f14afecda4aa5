#pragma once

#include <array>
#include <string>
#include <utility>

namespace trawlbox {

// The nineteen extraction scripts in loading order: per shop its product and comment script,
// and for Tmall the QR code script between them.
inline constexpr std::array<int, 19> kScriptIds = {252, 256, 257, 259, 260, 264, 265, 266, 267, 268,
                                                   269, 270, 271, 272, 273, 274, 275, 276, 277};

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
