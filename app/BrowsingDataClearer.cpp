#include "app/BrowsingDataClearer.h"

#include <webkit2/webkit2.h>

#include <optional>

#include "app/AppWindow.h"
#include "app/BrowsingDataKinds.h"

namespace trawlbox {

namespace {

void OnCleared(GObject* manager, GAsyncResult* result, gpointer data) {
  auto* window = static_cast<AppWindow*>(data);
  // The result is not looked at: the user hears the same either way.
  GError* error = nullptr;
  webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, &error);
  if (error != nullptr) g_error_free(error);
  // Never a box inside the engine's callback: the window's queue opens it (and drops it when
  // the window is gone by then).
  window->ShowMessageLater(BrowsingDataClearer::kDoneText, BrowsingDataClearer::kDoneCaption);
  window->Release();
}

}  // namespace

bool BrowsingDataClearer::Start(AppWindow& window, int commandId) {
  const std::optional<WebKitWebsiteDataTypes> kinds = BrowsingDataKindsFor(commandId);
  WebKitWebView* view = window.BrowserView();
  if (!kinds || view == nullptr) return false;
  WebKitWebsiteDataManager* manager = webkit_web_view_get_website_data_manager(view);
  if (manager == nullptr) return false;
  window.AddRef();  // released by the completion
  webkit_website_data_manager_clear(manager, *kinds, kRecentSpan, nullptr, &OnCleared, &window);
  return true;
}

}  // namespace trawlbox
