#pragma once

// A real WebKitGTK view in a window of its own, for the browser tests and the response capture
// benchmark, and the test-side ways to wait for it. Only tests wait like this: they iterate the
// main context until a condition holds or time runs out; the program itself never waits.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/browser/WebKitBrowserHost.h"
#include "tests/gui/LoopbackSite.h"
#include "tests/gui/WindowTestSupport.h"

namespace trawlbox::testing {

using windowtest::RunFor;

// Iterates the main context until `done` holds; false when `timeout` passed first. The
// browser waits get longer by default than the window ones: pages load in the web process.
inline bool RunUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  return windowtest::RunUntil(done, timeout);
}

// A window holding a view with a fresh, ephemeral browser context (no disk cache, no
// cookies kept between tests).
class BrowserTestView {
 public:
  BrowserTestView() {
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    g_object_unref(context);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
    box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    button_ = gtk_button_new_with_label("toolbar");
    gtk_box_pack_start(GTK_BOX(box_), button_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box_), GTK_WIDGET(view_), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), box_);
    gtk_widget_show_all(window_);
  }
  ~BrowserTestView() { gtk_widget_destroy(window_); }
  BrowserTestView(const BrowserTestView&) = delete;
  BrowserTestView& operator=(const BrowserTestView&) = delete;

  WebKitWebView* View() const { return view_; }
  GtkWidget* Button() const { return button_; }

 private:
  GtkWidget* window_;
  GtkWidget* box_;
  GtkWidget* button_;
  WebKitWebView* view_;
};

// The browser view inside a widget (a main window), or null.
inline WebKitWebView* ViewIn(GtkWidget* widget) {
  if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  WebKitWebView* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* item = children; item && !found; item = item->next) {
    found = ViewIn(GTK_WIDGET(item->data));
  }
  g_list_free(children);
  return found;
}

// A main window other than `except` that has a browser view, or null.
inline GtkWidget* OtherWindowWithView(GtkWindow* except) {
  return windowtest::FindToplevel([&](GtkWidget* w) {
    return GTK_IS_WINDOW(w) && w != GTK_WIDGET(except) && ViewIn(w) != nullptr;
  });
}

// Runs a script through the host and waits for its completion; nothing when none came.
inline std::optional<ScriptResult> RunScriptAndWait(BrowserHost& host, const std::string& script) {
  std::optional<ScriptResult> result;
  host.RunScript(script, [&result](ScriptResult r) { result = std::move(r); });
  if (!RunUntil([&] { return result.has_value(); })) return std::nullopt;
  return result;
}

// Navigates and waits until the navigation completed; false when it did not within the time.
inline bool NavigateAndWait(BrowserHost& host, const std::string& address,
                            bool* success = nullptr) {
  std::optional<bool> completed;
  const auto id = host.AddNavigationCompletedHandler([&](bool ok) { completed = ok; });
  const bool started = host.Navigate(address);
  const bool finished = started && RunUntil([&] { return completed.has_value(); });
  host.RemoveHandler(id);
  if (success != nullptr && completed) *success = *completed;
  return finished;
}

// A loopback site and a view with the program's browser host over it, for tests that load
// pages and run scripts in them. `Base` is ::testing::Test or ::testing::TestWithParam<...>.
template <typename Base>
class PageInViewTest : public Base {
 protected:
  LoopbackSite site_;
  BrowserTestView window_;
  std::unique_ptr<WebKitBrowserHost> host_ = std::make_unique<WebKitBrowserHost>(window_.View());
};

}  // namespace trawlbox::testing
