/*
 * Turns a view's downloads into save-dialog questions. OnDecidePolicy sends unviewable or
 * attachment answers to the engine's download path. The context's download-started handler either
 * cancels and reports the download (refused mode) or hooks decide-destination. That hook wraps the
 * download in a PendingDownload and posts ChooseDestination to the window's queue. There the
 * chosen path becomes the destination and the download goes to ShowDownload; otherwise dropping
 * the PendingDownload cancels it.
 */
#include "app/browser/PageDownloads.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "app/browser/DownloadWindow.h"
#include "app/browser/ViewComponent.h"
#include "app/gtk/GObjectPtr.h"
#include "app/window/WindowServices.h"

namespace trawlbox {

namespace {

// A download waiting for its place. Whoever drops the last holder without having given the
// download a destination cancels it, so that no download waits for ever.
struct PendingDownload {
  // Takes its own reference, so the download outlives the signal that handed it over.
  explicit PendingDownload(WebKitDownload* d) : download(WEBKIT_DOWNLOAD(g_object_ref(d))) {}
  ~PendingDownload() {
    // The last holder is the posted call. When that call is destroyed without a destination set
    // (dialog cancelled, window closed, bad path), this cancels the download.
    if (!placed) webkit_download_cancel(download.get());
  }
  PendingDownload(const PendingDownload&) = delete;
  PendingDownload& operator=(const PendingDownload&) = delete;

  GObjectPtr<WebKitDownload> download;
  bool placed = false;
};

// Reads the Content-Disposition type case-insensitively. A response without headers, or with an
// unparsable or absent header, counts as no attachment.
bool IsAttachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (headers == nullptr) return false;
  char* disposition = nullptr;
  const bool parsed = soup_message_headers_get_content_disposition(headers, &disposition, nullptr);
  const bool attachment =
      parsed && disposition && g_ascii_strcasecmp(disposition, "attachment") == 0;
  g_free(disposition);
  return attachment;
}

// Only response decisions are handled; FALSE on navigations leaves them to the engine's default
// handling.
gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (webkit_response_policy_decision_is_mime_type_supported(response) &&
      !IsAttachment(webkit_response_policy_decision_get_response(response))) {
    return FALSE;  // the engine shows it
  }
  // Reaching here means the type has no viewer or the server marked it attachment; TRUE tells
  // WebKit the decision is taken.
  webkit_policy_decision_download(decision);
  return TRUE;
}

}  // namespace

PageDownloads::PageDownloads(WindowServices& window, WebKitWebView* view, RefusedHandler refused)
    : window_(window),
      view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      context_(WEBKIT_WEB_CONTEXT(g_object_ref(webkit_web_view_get_context(view)))),
      refused_(std::move(refused)) {
  // This object is the handler data, so the destructor can disconnect both handlers by it.
  g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(&OnDecidePolicy), this);
  // The context is shared by the windows of one profile: each takes the downloads of its
  // own view.
  g_signal_connect(
      context_.get(), "download-started",
      G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer data) {
        auto* self = static_cast<PageDownloads*>(data);
        // The context is shared, so downloads started in other views are ignored here.
        if (webkit_download_get_web_view(download) != self->view_.get()) return;
        if (self->refused_) {
          // Nobody is there to choose a place: the download is cancelled and reported.
          WebKitURIRequest* request = webkit_download_get_request(download);
          // A download without a request or address reports an empty string.
          const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
          webkit_download_cancel(download);
          self->refused_(uri != nullptr ? uri : "");
          return;
        }
        // The window stays (as an object) until the download is gone.
        self->window_.AddRef();
        // The handler's data is the window, not this object, because the download can outlive
        // PageDownloads. The destroy notify releases the reference taken above once the handler
        // goes.
        g_signal_connect_data(
            download, "decide-destination",
            G_CALLBACK(+[](WebKitDownload* d, gchar* suggested, gpointer data) -> gboolean {
              WindowServices& window = *static_cast<WindowServices*>(data);
              auto pending = std::make_shared<PendingDownload>(d);
              // The suggested name is copied because the gchar* belongs to the signal and is gone
              // when the queued call runs.
              window.PostDeferredCall([&window, pending, name = std::string(suggested ?: "")] {
                const std::optional<std::string> path = ChooseDestination(window.Window(), name);
                if (!path || window.IsClosed()) return;  // the holder cancels
                gchar* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
                if (uri == nullptr) return;
                // The save dialog asked before replacing a file.
                webkit_download_set_allow_overwrite(pending->download.get(), TRUE);
                webkit_download_set_destination(pending->download.get(), uri);
                g_free(uri);
                // Set only after the destination is given, so the holder's destructor no longer
                // cancels.
                pending->placed = true;
                window.ShowDownload(pending->download.get());
              });
              // The place is given later, from the queue.
              return TRUE;
            }),
            &self->window_,
            +[](gpointer window, GClosure*) { static_cast<WindowServices*>(window)->Release(); },
            GConnectFlags(0));
      }),
      this);
}

PageDownloads::~PageDownloads() {
  // Removes only handlers connected with this as data; the downloads' decide-destination handlers
  // stay, holding the window.
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_signal_handlers_disconnect_by_data(context_.get(), this);
}

std::string PageDownloads::DownloadFolder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder != nullptr ? folder : g_get_home_dir();
}

std::optional<std::string> PageDownloads::ChooseDestination(GtkWindow* owner,
                                                            const std::string& suggestedName) {
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(kSaveTitle, owner, GTK_FILE_CHOOSER_ACTION_SAVE, kCancelButton,
                                  GTK_RESPONSE_CANCEL, kSaveButton, GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // This confirmation is why the queued call may allow overwriting.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, DownloadFolder().c_str());
  if (!suggestedName.empty()) gtk_file_chooser_set_current_name(chooser, suggestedName.c_str());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  std::optional<std::string> chosen;
  // Any response other than accept, including closing the dialog, yields nothing.
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    // The chooser gives null when the choice has no local path; that also yields nothing.
    if (gchar* path = gtk_file_chooser_get_filename(chooser)) {
      chosen = path;
      g_free(path);
    }
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

}  // namespace trawlbox
