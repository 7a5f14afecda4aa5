/*
 * Keeps the view placed, shown or hidden, and zoomed for its window. Window messages adjust bounds
 * and visibility, Ctrl + wheel changes the zoom, and each zoom change rewrites the document
 * title's zoom suffix.
 */
#include "app/browser/ViewComponent.h"

#include <webkit2/webkit2.h>

#include "app/logic/ScaleTitle.h"
#include "app/window/ControlHost.h"
#include "app/window/WindowServices.h"

namespace trawlbox {

ViewComponent::ViewComponent(WindowServices& window, WebKitWebView* view)
    : window_(window), view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {
  zoomHandler_ = g_signal_connect(view_.get(), "notify::zoom-level",
                                  G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                                    static_cast<ViewComponent*>(self)->OnZoomChanged();
                                  }),
                                  this);
  // Ctrl + wheel zooms instead of scrolling; the page never sees these wheel turns.
  scrollHandler_ = g_signal_connect(
      view_.get(), "scroll-event",
      G_CALLBACK(+[](GtkWidget* widget, GdkEventScroll* event, gpointer) -> gboolean {
        // Without Ctrl the event goes on to the page, which scrolls.
        if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
        bool up = false;
        if (event->direction == GDK_SCROLL_UP) {
          up = true;
        } else if (event->direction == GDK_SCROLL_SMOOTH) {
          // A smooth scroll with no vertical movement is swallowed without a zoom change.
          if (event->delta_y == 0) return TRUE;
          up = event->delta_y < 0;
        } else if (event->direction != GDK_SCROLL_DOWN) {
          // Horizontal turns with Ctrl are swallowed too.
          return TRUE;
        }
        WebKitWebView* v = WEBKIT_WEB_VIEW(widget);
        webkit_web_view_set_zoom_level(v, NextZoomStep(webkit_web_view_get_zoom_level(v), up));
        return TRUE;
      }),
      nullptr);
  // Applies the default bounds until the first ViewBounds message arrives.
  SetBounds(bounds_);
  OnScaleChanged();
}

ViewComponent::~ViewComponent() {
  for (unsigned long handler : {zoomHandler_, scrollHandler_}) {
    if (g_signal_handler_is_connected(view_.get(), handler))
      g_signal_handler_disconnect(view_.get(), handler);
  }
}

void ViewComponent::SetBounds(const Rect& bounds) {
  bounds_ = bounds;
  GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view_.get()));
  // Positioning is only possible when the view sits in a GtkLayout; otherwise only the bounds are
  // stored.
  if (parent != nullptr && GTK_IS_LAYOUT(parent))
    PlaceControl(parent, GTK_WIDGET(view_.get()), bounds);
}

void ViewComponent::DownloadWindowPlace(int& x, int& y) const {
  GtkWidget* view = GTK_WIDGET(view_.get());
  GtkWidget* top = gtk_widget_get_toplevel(view);
  int inX = 0;
  int inY = 0;
  gtk_widget_translate_coordinates(view, top, 0, 0, &inX, &inY);
  int originX = 0;
  int originY = 0;
  if (GdkWindow* native = gtk_widget_get_window(top)) {
    gdk_window_get_origin(native, &originX, &originY);
  }
  // For a window origin of (100, 200) and the view at (0, 40) inside it, the result is (150, 370).
  x = originX + inX + kDownloadMarginX;
  y = originY + inY + kDownloadMarginY;
}

bool ViewComponent::OnWindowMessage(WindowServices&, const WindowMessage& message) {
  switch (message.kind) {
    case WindowMessageKind::ViewBounds:
      SetBounds(message.bounds);
      // False lets other components see the same message.
      return false;
    case WindowMessageKind::Move:
      // A child widget follows its window by itself; the move needs no further handling.
      return true;
    case WindowMessageKind::ScaleChanged:
      OnScaleChanged();
      return false;
    case WindowMessageKind::Size:
      if (message.sizeKind == SizeKind::Minimized) {
        gtk_widget_hide(GTK_WIDGET(view_.get()));
      } else if (visible_) {
        gtk_widget_show(GTK_WIDGET(view_.get()));
      }
      return false;
    default:
      return false;
  }
}

void ViewComponent::OnZoomChanged() {
  window_.SetDocumentTitle(TitleWithScale(window_.DocumentTitle(), kZoomTitleLabel,
                                          webkit_web_view_get_zoom_level(view_.get())));
}

}  // namespace trawlbox
