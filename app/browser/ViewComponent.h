#pragma once

#include "app/ComponentBase.h"
#include "app/GObjectPtr.h"
#include "app/ScaleTitle.h"
#include "base/Rect.h"

typedef struct _WebKitWebView WebKitWebView;

namespace trawlbox {

// Owns the geometry and visibility of the browser view: the view takes exactly the area the
// window's layout leaves for it; minimising the window hides the view and restoring shows
// it again; Ctrl + mouse wheel zooms the page, and every zoom change shows " (Zoom: N%)" at
// the end of the window's document title, replacing an earlier suffix.
class ViewComponent : public ComponentBase {
 public:
  ViewComponent(AppWindow& window, WebKitWebView* view);
  ~ViewComponent() override;
  ViewComponent(const ViewComponent&) = delete;
  ViewComponent& operator=(const ViewComponent&) = delete;

  // Places the view on the window's client area.
  void SetBounds(const Rect& bounds);
  const Rect& Bounds() const { return bounds_; }
  // GTK follows the monitor's scale by itself: nothing to do.
  void OnScaleChanged() {}

  bool OnWindowMessage(AppWindow& window, const WindowMessage& message) override;

 private:
  void OnZoomChanged();

  AppWindow& window_;
  GObjectPtr<WebKitWebView> view_;
  bool visible_ = true;
  Rect bounds_;
  unsigned long zoomHandler_ = 0;
  unsigned long scrollHandler_ = 0;
};

}  // namespace trawlbox
