#pragma once

#include "app/gtk/GObjectPtr.h"
#include "app/window/ComponentBase.h"

typedef struct _WebKitWebView WebKitWebView;

namespace trawlbox {

class WindowServices;

// The page's title becomes the window's document title (replacing any scale suffix) whenever
// the view's title changes. Takes no window message. UI thread only.
class PageTitleComponent : public ComponentBase {
 public:
  PageTitleComponent(WindowServices& window, WebKitWebView* view);
  ~PageTitleComponent() override;
  PageTitleComponent(const PageTitleComponent&) = delete;
  PageTitleComponent& operator=(const PageTitleComponent&) = delete;

 private:
  WindowServices& window_;
  GObjectPtr<WebKitWebView> view_;
  unsigned long titleHandler_ = 0;
};

}  // namespace trawlbox
