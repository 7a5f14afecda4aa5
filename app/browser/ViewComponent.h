#pragma once

#include "app/gtk/GObjectPtr.h"
#include "app/logic/ScaleTitle.h"
#include "app/window/ComponentBase.h"
#include "base/Rect.h"

typedef struct _WebKitWebView WebKitWebView;

namespace trawlbox {

// Owns the geometry and visibility of the browser view: the view takes exactly the area the
// window's layout leaves for it; minimising the window hides the view and restoring shows
// it again; the download window is placed near the view's top-left corner; Ctrl + mouse wheel zooms
// the page, and every zoom change shows " (Zoom: N%)" at the end of the window's document title,
// replacing an earlier suffix.
class ViewComponent : public ComponentBase {
 public:
  ViewComponent(WindowServices& window, WebKitWebView* view);
  ~ViewComponent() override;
  ViewComponent(const ViewComponent&) = delete;
  ViewComponent& operator=(const ViewComponent&) = delete;

  // Places the view on the window's client area.
  void SetBounds(const Rect& bounds);
  const Rect& Bounds() const { return bounds_; }
  // Where the download window goes: the screen point 50 pixels right of and 130 pixels below
  // the view's top-left corner.
  static constexpr int kDownloadMarginX = 50;
  static constexpr int kDownloadMarginY = 130;
  void DownloadWindowPlace(int& x, int& y) const;
  // GTK follows the monitor's scale by itself: nothing to do.
  void OnScaleChanged() {}

  bool OnWindowMessage(WindowServices& window, const WindowMessage& message) override;

 private:
  void OnZoomChanged();

  WindowServices& window_;
  GObjectPtr<WebKitWebView> view_;
  bool visible_ = true;
  Rect bounds_;
  unsigned long zoomHandler_ = 0;
  unsigned long scrollHandler_ = 0;
};

}  // namespace trawlbox
