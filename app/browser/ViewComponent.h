#pragma once

#include "app/ComponentBase.h"
#include "base/Rect.h"

typedef struct _WebKitWebView WebKitWebView;

namespace trawlbox {

// The zoom levels Ctrl + mouse wheel steps through, as factors.
inline constexpr double kZoomSteps[] = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                        1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};
// The next zoom step above (`up`) or below the current zoom; the current zoom at either end.
double NextZoomStep(double current, bool up);

// Owns the geometry and visibility of the browser view: the view takes exactly the area the
// window's layout leaves for it; minimising the window hides the view and restoring shows
// it again; the download window is placed near the view's top-left corner; Ctrl + mouse wheel zooms
// the page, and every zoom change shows " (Zoom: N%)" at the end of the window's document title,
// replacing an earlier suffix.
class ViewComponent : public ComponentBase {
 public:
  ViewComponent(AppWindow& window, WebKitWebView* view);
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

  bool OnWindowMessage(AppWindow& window, const WindowMessage& message) override;

 private:
  void OnZoomChanged();

  AppWindow& window_;
  WebKitWebView* view_;
  bool visible_ = true;
  Rect bounds_;
  unsigned long zoomHandler_ = 0;
  unsigned long scrollHandler_ = 0;
};

}  // namespace trawlbox
