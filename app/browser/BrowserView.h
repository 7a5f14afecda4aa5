#pragma once

#include <glib.h>

#include <functional>
#include <string>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;

namespace trawlbox {

// Creation of the engine's context and views for the main window. The window itself only
// places, shows and destroys the view as a GtkWidget; what it asks of WebKitGTK goes through
// these functions, the browser seam and the menu components beside them. UI thread only.

// The context the window's views share: website data in `dataDir` and `cacheDir` (folders
// that exist), tracking prevention on, the program's own pages served from `assetsFolder`
// (AssetScheme). The caller owns the returned reference.
WebKitWebContext* CreateWebContext(const std::string& dataDir, const std::string& cacheDir,
                                   const std::string& assetsFolder);

// The language pages are asked for (Accept-Language, navigator.language) from the next view
// on: `language` as given (a tag such as "zh-cn"), or, when empty, the desktop's own.
//
// The engine keeps one list for the whole program, not one per context, and the list reaches
// the views already running too. It cannot be told to go back to its own default either (an
// empty list is not taken): once a language was set, an empty one sets the languages of the
// desktop's locale instead, which is what the engine starts with (for the C locale,
// "en-US").
void ApplyBrowserLanguage(WebKitWebContext* context, const std::string& language);

// The languages of the desktop's locale as the engine is given them: the locale names without
// codeset or modifier ("zh_CN", "zh"), or "C" (which the engine reads as "en-US").
std::vector<std::string> DesktopLanguages();

// Only drags that start in the program reach the page (a page's own drag and drop works);
// whatever is dragged onto the view from outside the program is refused.
void RefuseDropsFromOutside(WebKitWebView* view);

// A new view on `context` with a user content manager of its own (the browser seam adds its
// scripts there) and the developer tools off. The caller owns the returned reference (already
// sunk).
WebKitWebView* CreateBrowserView(WebKitWebContext* context);

// Draws the view's pages for nobody in particular: the view of an unattended run, whose pages a
// capture reads but nobody watches, composites without OpenGL (which on a machine without a
// GPU is drawn on the CPU, by far the largest cost of a page) and keeps no WebGL or
// back-forward cache.
void DrawForCapturesOnly(WebKitWebView* view);

// A page asking for a new window (target=_blank, window.open) gets the address in `view`; no
// second window or popup is ever opened. The handler is connected with `owner` as its data.
// Links the view leaves to the desktop (below) are not loaded.
void KeepNewWindowsInView(WebKitWebView* view, gpointer owner);

// Links of other kinds than the web's (IsLinkForTheDesktop: mail, telephone,
// a shop's own app) are never shown in `view`. One that a person clicked goes to `open`,
// called inside the browser's signal (anything modal must be deferred); one that a page
// follows by itself (shops' pages try their apps' links on their own) is dropped.
void LeaveOtherLinksToTheDesktop(WebKitWebView* view,
                                 std::function<void(const std::string& uri)> open);

}  // namespace trawlbox
