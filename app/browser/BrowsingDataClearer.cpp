#include "app/browser/BrowsingDataClearer.h"

#include <webkit2/webkit2.h>

#include <optional>

#include "app/browser/BrowsingDataKinds.h"
#include "app/window/WindowServices.h"

namespace trawlbox {

namespace {

// One command's clearing: one or two engine calls, then the message.
struct Clearing {
  WindowServices* window;  // referenced until the last call ended
  int pending = 0;
};

void OnCleared(GObject* manager, GAsyncResult* result, gpointer data) {
  auto* clearing = static_cast<Clearing*>(data);
  // The result is not looked at: the user hears the same either way.
  GError* error = nullptr;
  webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, &error);
  if (error != nullptr) g_error_free(error);
  if (--clearing->pending > 0) return;
  // Never a box inside the engine's callback: the window's queue opens it (and drops it when
  // the window is gone by then).
  clearing->window->ShowMessageLater(BrowsingDataClearer::kDoneText,
                                     BrowsingDataClearer::kDoneCaption);
  clearing->window->Release();
  delete clearing;
}

}  // namespace

bool BrowsingDataClearer::IsClearCommand(int commandId) {
  return BrowsingDataKindsFor(commandId).has_value();
}

bool BrowsingDataClearer::Start(WindowServices& window, int commandId) {
  const std::optional<WebKitWebsiteDataTypes> kinds = BrowsingDataKindsFor(commandId);
  WebKitWebView* view = window.BrowserView();
  if (!kinds || view == nullptr) return false;
  WebKitWebsiteDataManager* manager = webkit_web_view_get_website_data_manager(view);
  if (manager == nullptr) return false;

  // The engine's cookie store keeps no time of change, so it cannot remove only the last
  // hour's cookies (it would remove none): cookies are removed whatever their age. Every other
  // kind goes for the last hour only.
  const unsigned cookies = *kinds & WEBKIT_WEBSITE_DATA_COOKIES;
  const auto recent = static_cast<WebKitWebsiteDataTypes>(*kinds & ~WEBKIT_WEBSITE_DATA_COOKIES);
  auto* clearing = new Clearing{&window, cookies != 0 ? 2 : 1};
  window.AddRef();
  webkit_website_data_manager_clear(manager, recent, kRecentSpan, nullptr, &OnCleared, clearing);
  if (cookies != 0) {
    webkit_website_data_manager_clear(manager, WEBKIT_WEBSITE_DATA_COOKIES, 0, nullptr, &OnCleared,
                                      clearing);
  }
  return true;
}

}  // namespace trawlbox
