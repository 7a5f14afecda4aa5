/*
 * Builds the engine's context and views for the window and wires signal handlers onto a view:
 * refusing drags from other programs, loading new-window requests in the same view, and passing
 * links of other kinds to a callback. Every handler is a capture-less lambda turned into a
 * function pointer, so any state it needs travels as the signal's user data. The language setting
 * keeps one static flag that is shared by every context.
 */
#include "app/browser/BrowserView.h"

#include <webkit2/webkit2.h>

#include <utility>

#include "app/browser/AssetScheme.h"
#include "app/gtk/GObjectPtr.h"
#include "app/logic/LinkScheme.h"

namespace trawlbox {

WebKitWebContext* CreateWebContext(const std::string& dataDir, const std::string& cacheDir,
                                   const std::string& assetsFolder) {
  // The guard covers the deprecated construction of the data manager and of the context built on
  // it. The local pointer releases only its own reference to the manager when the function
  // returns.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  const GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", dataDir.c_str(), "base-cache-directory", cacheDir.c_str(), nullptr));
  webkit_website_data_manager_set_itp_enabled(manager.get(), TRUE);  // tracking prevention
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager.get());
  G_GNUC_END_IGNORE_DEPRECATIONS
  RegisterAssetScheme(context, assetsFolder);
  return context;
}

// g_get_language_names lists the most specific names first and ends with "C". For LANG=zh_CN.UTF-8
// it gives "zh_CN.UTF-8", "zh_CN", "zh.UTF-8", "zh", "C"; dropping names with a codeset or
// modifier, and dropping C/POSIX, leaves "zh_CN", "zh".
std::vector<std::string> DesktopLanguages() {
  std::vector<std::string> languages;
  for (const char* const* name = g_get_language_names(); *name != nullptr; ++name) {
    const std::string text = *name;
    if (text.find_first_of(".@") != std::string::npos) continue;
    if (text == "C" || text == "POSIX") continue;
    languages.push_back(text);
  }
  // When only C or POSIX were present, "C" stands alone, so the engine is never handed an empty
  // list.
  if (languages.empty()) languages.push_back("C");
  return languages;
}

// There are three cases. A tag sets a one-item list. An empty tag after an earlier setting sets
// the desktop list. An empty tag before any setting leaves the engine untouched. For example, ""
// then "zh-cn" then "" does nothing, then sets ["zh-cn"], then sets the desktop's names.
void ApplyBrowserLanguage(WebKitWebContext* context, const std::string& language) {
  // Whether the engine was given a list: until then it follows the desktop by itself.
  static bool given = false;
  std::vector<std::string> languages;
  if (!language.empty()) {
    languages.push_back(language);
  } else if (given) {
    languages = DesktopLanguages();
  } else {
    return;
  }
  // The pointers point into `languages`, which outlives the call; the trailing null ends the list,
  // as the engine requires.
  std::vector<const char*> list;
  for (const std::string& item : languages) list.push_back(item.c_str());
  list.push_back(nullptr);
  // The engine keeps the list for the program as a whole, whatever the context.
  webkit_web_context_set_preferred_languages(context, list.data());
  // Because the flag is static, it never resets and covers every context, as the engine's list
  // does.
  given = true;
}

void RefuseDropsFromOutside(WebKitWebView* view) {
  // A drag from another program has no source widget in this one. Handled here, before the
  // view's own handlers, such a drag is told no drop is possible and its drop is refused.
  g_signal_connect(view, "drag-motion",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gint, gint, guint time,
                                  gpointer) -> gboolean {
                     // Returning FALSE lets the view's own handlers deal with drags that start
                     // inside the program.
                     if (gtk_drag_get_source_widget(context) != nullptr) return FALSE;
                     // An action of 0 tells the source that no drop is possible here.
                     gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
                     return TRUE;
                   }),
                   nullptr);
  g_signal_connect(view, "drag-drop",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gint, gint, guint time,
                                  gpointer) -> gboolean {
                     if (gtk_drag_get_source_widget(context) != nullptr) return FALSE;
                     // Finishing with no success and no delete ends the outside drag as refused.
                     gtk_drag_finish(context, FALSE, FALSE, time);
                     return TRUE;
                   }),
                   nullptr);
}

WebKitWebView* CreateBrowserView(WebKitWebContext* context) {
  // The view takes the content manager when it is constructed; the local pointer then drops its
  // own reference.
  const GObjectPtr<WebKitUserContentManager> contents(webkit_user_content_manager_new());
  WebKitWebView* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                   "user-content-manager", contents.get(), nullptr));
  // A new GtkWidget starts with a floating reference. Sinking it makes the caller's reference an
  // ordinary one, so adding the view to a container later adds a reference rather than taking this
  // one.
  g_object_ref_sink(view);
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), FALSE);
  return view;
}

void DrawForCapturesOnly(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, FALSE);
}

void KeepNewWindowsInView(WebKitWebView* view, gpointer owner) {
  g_signal_connect(
      view, "create",
      G_CALLBACK(+[](WebKitWebView* view, WebKitNavigationAction* action, gpointer) -> GtkWidget* {
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        // An empty address, such as window.open() with no argument, loads nothing. Returning null
        // below means no second view is ever made.
        if (uri != nullptr && *uri != '\0' && !IsLinkForTheDesktop(uri)) {
          webkit_web_view_load_uri(view, uri);
        }
        return nullptr;
      }),
      owner);
}

namespace {

using OpenOnDesktop = std::function<void(const std::string& uri)>;

// The address of a navigation the view leaves to the desktop, or null.
const char* LinkForTheDesktop(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri != nullptr && IsLinkForTheDesktop(uri) ? uri : nullptr;
}

// Only navigations made by a person reach `open`. The caller has already ignored the decision, so
// a link a page follows by itself is dropped silently.
void OpenIfClicked(WebKitNavigationAction* action, const char* uri, gpointer open) {
  if (webkit_navigation_action_is_user_gesture(action)) {
    (*static_cast<OpenOnDesktop*>(open))(uri);
  }
}

}  // namespace

// `shared` belongs to the view's data and is deleted when the view is finalised, so both handlers
// can use it for as long as they can fire.
void LeaveOtherLinksToTheDesktop(WebKitWebView* view, OpenOnDesktop open) {
  // Both handlers share one copy of `open`, freed with the view.
  auto* shared = new OpenOnDesktop(std::move(open));
  g_object_set_data_full(G_OBJECT(view), "trawlbox-open-on-desktop", shared,
                         [](gpointer data) { delete static_cast<OpenOnDesktop*>(data); });
  g_signal_connect(view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer open) -> gboolean {
                     // Other decisions, such as responses, return FALSE and get the engine's
                     // default handling.
                     if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
                         type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
                       return FALSE;
                     }
                     WebKitNavigationAction* action =
                         webkit_navigation_policy_decision_get_navigation_action(
                             WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                     const char* uri = LinkForTheDesktop(action);
                     if (uri == nullptr) return FALSE;
                     // The decision is ignored before `open` runs, so the view never loads the
                     // link, whatever the callback does.
                     webkit_policy_decision_ignore(decision);
                     OpenIfClicked(action, uri, open);
                     return TRUE;
                   }),
                   shared);
  // window.open of such a link from a click reaches the view as a new-window request.
  g_signal_connect(
      view, "create",
      G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer open) -> GtkWidget* {
        // Returning null opens no popup, and the address is never loaded in this view.
        if (const char* uri = LinkForTheDesktop(action)) OpenIfClicked(action, uri, open);
        return nullptr;
      }),
      shared);
}

}  // namespace trawlbox
