#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "app/gtk/GObjectPtr.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;

namespace trawlbox {

class WindowServices;

// The downloads a page starts in one browser view. The engine has no download dialog of its
// own, so the program asks: for every download of the view the desktop's save dialog opens
// (in the user's download folder, offering the name the site suggests), and the chosen file
// is shown in the window's download window (WindowServices::ShowDownload) with its progress and
// outcome. Cancelling the save dialog cancels the download; nothing is written.
//
// Answers that the view cannot show (an octet-stream, an archive, any type without a viewer)
// and answers marked "Content-Disposition: attachment" become downloads instead of being
// dropped or shown.
//
// The save dialog is opened from the window's deferred-call queue, never inside the engine's
// signal; a download still waiting for its place when the window goes is cancelled.
// UI thread only.
class PageDownloads {
 public:
  static constexpr const char* kSaveTitle = "保存文件";
  static constexpr const char* kSaveButton = "保存";
  static constexpr const char* kCancelButton = "取消";

  // Receives the address of a download the page started, when downloads are refused.
  using RefusedHandler = std::function<void(const std::string& address)>;

  // With `refused` set, no save dialog opens: every download the page starts is cancelled
  // at once and its address handed to `refused`.
  PageDownloads(WindowServices& window, WebKitWebView* view, RefusedHandler refused = {});
  ~PageDownloads();
  PageDownloads(const PageDownloads&) = delete;
  PageDownloads& operator=(const PageDownloads&) = delete;

  // The save dialog over `owner`: starts in the user's download folder (the home folder when
  // the desktop names none) with `suggestedName`, asks before replacing a file, and returns
  // the chosen path, or nothing when the user cancelled. Runs a nested modal loop.
  static std::optional<std::string> ChooseDestination(GtkWindow* owner,
                                                      const std::string& suggestedName);
  // The folder the save dialog starts in.
  static std::string DownloadFolder();

 private:
  WindowServices& window_;
  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<WebKitWebContext> context_;
  RefusedHandler refused_;
};

}  // namespace trawlbox
