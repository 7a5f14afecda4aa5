/*
 * Mirrors the view's title into the window's document title on every title change, disconnecting
 * the handler when the component goes.
 */
#include "app/browser/PageTitleComponent.h"

#include <webkit2/webkit2.h>

#include "app/window/WindowServices.h"

namespace trawlbox {

PageTitleComponent::PageTitleComponent(WindowServices& window, WebKitWebView* view)
    : window_(window), view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {
  titleHandler_ = g_signal_connect(
      view_.get(), "notify::title", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer self) {
        const char* title = webkit_web_view_get_title(v);
        // A view without a title clears the window's document title.
        static_cast<PageTitleComponent*>(self)->window_.SetDocumentTitle(title != nullptr ? title
                                                                                          : "");
      }),
      this);
}

PageTitleComponent::~PageTitleComponent() {
  // Disconnecting an id that is no longer connected would trip a GLib warning.
  if (g_signal_handler_is_connected(view_.get(), titleHandler_)) {
    g_signal_handler_disconnect(view_.get(), titleHandler_);
  }
}

}  // namespace trawlbox
