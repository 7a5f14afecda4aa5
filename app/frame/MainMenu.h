#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/window/CommandIds.h"

namespace trawlbox {

struct MenuItemSpec {
  const char* label;  // "&" marks the mnemonic letter
  int commandId;
};

struct MenuSpec {
  const char* label;
  std::vector<MenuItemSpec> items;
};

// The menu bar, popups and items in their order.
const std::vector<MenuSpec>& MainMenuSpec();

// A label with "&" before its mnemonic letter written for GTK ("_" before it, and a literal
// "_" doubled).
std::string MnemonicLabel(std::string_view label);

// Builds the menu bar; activating an item calls onCommand with its id. The id of an item is
// readable with ControlId.
GtkWidget* BuildMainMenu(std::function<void(int)> onCommand);

}  // namespace trawlbox
