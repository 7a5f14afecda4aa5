#include "app/SettingsComponent.h"

#include <webkit2/webkit2.h>

namespace trawlbox {

SettingsComponent::SettingsComponent(AppWindow& window, WebKitWebView* view,
                                     std::unique_ptr<SettingsComponent> retained)
    : window_(window), view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {
  if (retained) {
    // The engine's own settings of the old view (the user agent among them) go on.
    WebKitSettings* old = webkit_web_view_get_settings(retained->view_);
    webkit_settings_set_user_agent(webkit_web_view_get_settings(view_),
                                   webkit_settings_get_user_agent(old));
  }
}

SettingsComponent::~SettingsComponent() { g_object_unref(view_); }

}  // namespace trawlbox
