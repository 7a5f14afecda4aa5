#include "app/browser/BrowserView.h"

#include <webkit2/webkit2.h>

#include "app/GObjectPtr.h"
#include "app/browser/AssetScheme.h"

namespace trawlbox {

WebKitWebContext* CreateWebContext(const std::string& dataDir, const std::string& cacheDir,
                                   const std::string& assetsFolder) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  const GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", dataDir.c_str(), "base-cache-directory", cacheDir.c_str(), nullptr));
  webkit_website_data_manager_set_itp_enabled(manager.get(), TRUE);  // tracking prevention
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager.get());
  G_GNUC_END_IGNORE_DEPRECATIONS
  RegisterAssetScheme(context, assetsFolder);
  return context;
}

void SetContextLanguage(WebKitWebContext* context, const std::string& language) {
  const char* languages[] = {language.c_str(), nullptr};
  webkit_web_context_set_preferred_languages(context, languages);
}

WebKitWebView* CreateBrowserView(WebKitWebContext* context) {
  const GObjectPtr<WebKitUserContentManager> contents(webkit_user_content_manager_new());
  WebKitWebView* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                   "user-content-manager", contents.get(), nullptr));
  g_object_ref_sink(view);
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), FALSE);
  return view;
}

void KeepNewWindowsInView(WebKitWebView* view, gpointer owner) {
  g_signal_connect(
      view, "create",
      G_CALLBACK(+[](WebKitWebView* view, WebKitNavigationAction* action, gpointer) -> GtkWidget* {
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        if (uri != nullptr && *uri != '\0') webkit_web_view_load_uri(view, uri);
        return nullptr;
      }),
      owner);
}

}  // namespace trawlbox
