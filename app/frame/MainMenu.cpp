/*
 * Describes the menu bar as a static table of popups and items, turns each label's "&" mnemonic
 * into GTK's "_" form, and builds the GTK menus from that table. One heap handler holding the
 * command callback is tied to the bar and shared by every item's activate signal, which reads back
 * the item's stored control id and passes it to the callback.
 */
#include "app/frame/MainMenu.h"

#include "app/window/ControlHost.h"

namespace trawlbox {

const std::vector<MenuSpec>& MainMenuSpec() {
  static const std::vector<MenuSpec> kMenu = {
      {"文件(&F)", {{"退出(&Q)", kCommandExit}}},
      {"设置(&S)",
       {{"设置 User Agent", kCommandUserAgent},
        {"设置浏览器语言", kCommandBrowserLanguage},
        {"切换置顶", kCommandToggleTopmost}}},
      {"清除浏览数据(&C)",
       {{"清除所有数据", kCommandClearAll},
        {"清除缓存和Cookie", kCommandClearCacheAndCookies},
        {"清除缓存", kCommandClearCache},
        {"清除磁盘缓存", kCommandClearDiskCache},
        {"清除 Cookie", kCommandClearCookies},
        {"清除浏览记录", kCommandClearHistory},
        {"清除下载记录", kCommandClearDownloads},
        {"清除自动填充表单", kCommandClearAutofill}}},
      {"帮助(&H)", {{"关于(A)", kCommandAbout}}},
  };
  return kMenu;
}

// "文件(&F)" becomes "文件(_F)", and "a_b" becomes "a__b" so GTK shows the underscore instead of
// underlining "b"; an "&" as the last character marks no letter and is copied as is.
std::string MnemonicLabel(std::string_view label) {
  std::string out;
  for (size_t i = 0; i < label.size(); ++i) {
    const char c = label[i];
    if (c == '&' && i + 1 < label.size()) {
      out += '_';
    } else if (c == '_') {
      out += "__";
    } else {
      out += c;
    }
  }
  return out;
}

namespace {
struct MenuHandler {
  std::function<void(int)> onCommand;
};
}  // namespace

GtkWidget* BuildMainMenu(std::function<void(int)> onCommand) {
  GtkWidget* bar = gtk_menu_bar_new();
  // One handler serves every item; the bar's data entry owns it and deletes it when the bar is
  // freed, so each signal gets only a borrowed pointer.
  auto* handler = new MenuHandler{std::move(onCommand)};
  g_object_set_data_full(G_OBJECT(bar), "trawlbox-menu-handler", handler,
                         [](gpointer data) { delete static_cast<MenuHandler*>(data); });
  for (const MenuSpec& menuSpec : MainMenuSpec()) {
    GtkWidget* top = gtk_menu_item_new_with_mnemonic(MnemonicLabel(menuSpec.label).c_str());
    GtkWidget* menu = gtk_menu_new();
    for (const MenuItemSpec& itemSpec : menuSpec.items) {
      GtkWidget* item = gtk_menu_item_new_with_mnemonic(MnemonicLabel(itemSpec.label).c_str());
      // The id is stored on the widget so that the one shared activate callback can tell the items
      // apart by reading it back with ControlId.
      SetControlId(item, itemSpec.commandId);
      g_signal_connect(
          item, "activate", G_CALLBACK(+[](GtkMenuItem* activated, gpointer data) {
            static_cast<MenuHandler*>(data)->onCommand(ControlId(GTK_WIDGET(activated)));
          }),
          handler);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  return bar;
}

}  // namespace trawlbox
