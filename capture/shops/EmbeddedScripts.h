// The extraction scripts compiled into the program.
#pragma once

#include <span>
#include <string_view>

#include "capture/shops/ShopRegistry.h"

namespace trawlbox {

// One extraction script compiled into the program from capture/shops/scripts/<shop>-<kind>.js.
struct EmbeddedScript {
  std::string_view shop;  // the shop's key
  ScriptKind kind;
  std::string_view fileName;
  std::string_view text;
};

// Every script the program carries, in the order of their file names. Made at build time
// (cmake/EmbedScripts.cmake); constant, so thread-safe.
std::span<const EmbeddedScript> EmbeddedScripts();

// The script of that kind of the shop with that key, or null when the program carries none.
const EmbeddedScript* FindEmbeddedScript(std::string_view shop, ScriptKind kind);

// The text of the shop's script of that kind, or empty text when the program carries none
// (and for Unsupported).
std::string_view EmbeddedScriptText(ShopSite site, ScriptKind kind);

}  // namespace trawlbox
