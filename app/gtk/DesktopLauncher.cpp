#include "app/gtk/DesktopLauncher.h"

#include <gio/gio.h>

#include "app/gtk/GObjectPtr.h"

namespace trawlbox {
namespace {

// Whether the desktop has an application for the address at all (a failed launch may also
// mean that the application it has did not start).
bool HasHandler(const char* uri) {
  const GObjectPtr<GFile> file(g_file_new_for_uri(uri));
  GObjectPtr<GAppInfo> handler;
  if (g_file_has_uri_scheme(file.get(), "file")) {
    handler.reset(g_file_query_default_handler(file.get(), nullptr, nullptr));
  } else if (char* scheme = g_uri_parse_scheme(uri)) {
    handler.reset(g_app_info_get_default_for_uri_scheme(scheme));
    g_free(scheme);
  }
  return handler != nullptr;
}

// Launches the default application; on failure tells the user why, naming `shown`.
bool Launch(const char* uri, const std::string& shown, const char* noHandlerText,
            const char* failedText, MessageBoxHost& messages) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri, nullptr, &error)) return true;
  std::string text;
  if (!HasHandler(uri)) {
    text = noHandlerText + shown;
  } else {
    text = failedText + shown;
    if (error != nullptr) text += std::string("\n") + error->message;
  }
  g_clear_error(&error);
  messages.Show(Message{text, kHintTitle, MessageIcon::Warning, MessageButtons::Ok});
  return false;
}

}  // namespace

bool DesktopLauncher::OpenFolder(const std::string& path, MessageBoxHost& messages) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr) {
    messages.Show(
        Message{kFolderFailedText + path, kHintTitle, MessageIcon::Warning, MessageButtons::Ok});
    return false;
  }
  const bool opened = Launch(uri, path, kNoFolderHandlerText, kFolderFailedText, messages);
  g_free(uri);
  return opened;
}

bool DesktopLauncher::OpenLink(const std::string& uri, MessageBoxHost& messages) {
  return Launch(uri.c_str(), uri, kNoLinkHandlerText, kLinkFailedText, messages);
}

}  // namespace trawlbox
