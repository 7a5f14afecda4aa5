/*
 * Serves files from the program's pages folder to WebKit views under a custom URI scheme.
 * RegisterAssetScheme installs AnswerRequest together with a heap copy of the folder path, which
 * the registration's destroy notify deletes, and marks the scheme secure and local. For each
 * request, AnswerRequest accepts only the host kAssetHost (any case) and maps the still-encoded
 * path through AssetFilePath. AssetFilePath decodes each segment, refuses ".", "..", separators
 * and NUL, resolves links and requires a regular file inside the real folder. A match is streamed
 * with a guessed MIME type; any failure ends the request with a not-found error. AssetAddress
 * builds the matching address from a relative path.
 */
#include "app/browser/AssetScheme.h"

#include <gio/gio.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <vector>

#include "app/gtk/GObjectPtr.h"
#include "settings/ProgramFolders.h"

namespace trawlbox {

namespace {

// A result of -1 marks a byte that is not a hex digit, so the caller can reject the escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one path segment; nothing when the encoding is broken or hides a separator or NUL.
std::optional<std::string> DecodeSegment(std::string_view segment) {
  std::string decoded;
  for (size_t i = 0; i < segment.size(); ++i) {
    char c = segment[i];
    if (c == '%') {
      // An escape needs two more characters: in "a%2" (size 3) the "%" is at 1 and 1 + 2 >= 3, so
      // the segment is rejected.
      if (i + 2 >= segment.size()) return std::nullopt;
      const int high = HexValue(segment[i + 1]);
      const int low = HexValue(segment[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    // This check runs on the decoded character, so "%2F", "%5C" and "%00" are refused just like a
    // literal "\".
    if (c == '/' || c == '\\' || c == '\0') return std::nullopt;
    decoded += c;
  }
  return decoded;
}

std::optional<std::string> RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return std::nullopt;
  return std::string(buffer);
}

void AnswerRequest(WebKitURISchemeRequest* request, gpointer data) {
  const auto* folder = static_cast<const std::string*>(data);
  const char* host = nullptr;
  // G_URI_FLAGS_ENCODED keeps the path percent-encoded, so AssetFilePath splits on real slashes
  // before it decodes, and an encoded slash can never become a separator.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  std::optional<std::string> file;
  if (uri != nullptr) {
    host = g_uri_get_host(uri);
    if (host != nullptr && g_ascii_strcasecmp(host, kAssetHost) == 0) {
      file = AssetFilePath(*folder, g_uri_get_path(uri));
    }
    g_uri_unref(uri);
  }
  GObjectPtr<GFileInputStream> stream;
  // If stat fails, -1 is passed on to WebKit as an unknown length.
  gint64 length = -1;
  if (file) {
    const GObjectPtr<GFile> gfile(g_file_new_for_path(file->c_str()));
    stream.reset(g_file_read(gfile.get(), nullptr, nullptr));
    struct stat info {};
    if (stat(file->c_str(), &info) == 0) length = info.st_size;
  }
  if (stream == nullptr) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The type is guessed from the file name alone, since no content is passed; when there is no
  // MIME type, application/octet-stream is used.
  gchar* type = g_content_type_guess(file->c_str(), nullptr, 0, nullptr);
  gchar* mime = g_content_type_get_mime_type(type);
  webkit_uri_scheme_request_finish(request, G_INPUT_STREAM(stream.get()), length,
                                   mime ? mime : "application/octet-stream");
  g_free(mime);
  g_free(type);
}

}  // namespace

std::string AssetsFolder() { return RunningProgramFolders().pages; }

std::string AssetAddress(std::string_view relativePath) {
  std::string path(relativePath);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return std::string(kAssetScheme) + "://" + kAssetHost + "/" + path;
}

std::optional<std::string> AssetFilePath(const std::string& assetsFolder,
                                         std::string_view uriPath) {
  std::vector<std::string> segments;
  size_t start = 0;
  // Using "<=" lets the last segment after the final slash be read. "/css//app.css" yields "",
  // "css", "" and "app.css", and the empty ones are skipped.
  while (start <= uriPath.size()) {
    const size_t end = std::min(uriPath.find('/', start), uriPath.size());
    const std::string_view raw = uriPath.substr(start, end - start);
    start = end + 1;
    if (raw.empty()) continue;  // leading slash, doubled slashes
    const std::optional<std::string> segment = DecodeSegment(raw);
    if (!segment || *segment == "." || *segment == "..") return std::nullopt;
    segments.push_back(*segment);
  }
  // A path with no segments, such as "/", names the folder itself and is refused.
  if (segments.empty()) return std::nullopt;

  const std::optional<std::string> root = RealPath(assetsFolder);
  if (!root) return std::nullopt;
  std::string joined = *root;
  for (const std::string& segment : segments) joined += "/" + segment;
  // Links inside the folder may not lead out of it.
  const std::optional<std::string> resolved = RealPath(joined);
  // The test compares against root plus "/", so for a root of /x/pages a resolved /x/pages2/f is
  // refused even though it starts with /x/pages.
  if (!resolved || resolved->compare(0, root->size() + 1, *root + "/") != 0) return std::nullopt;
  struct stat info {};
  // Directories and other non-regular files are refused even when they lie inside the folder.
  if (stat(resolved->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return resolved;
}

void RegisterAssetScheme(WebKitWebContext* context, std::string assetsFolder) {
  // WebKit holds the heap string as the callback's data for as long as the scheme is registered,
  // and frees it through the destroy notify.
  webkit_web_context_register_uri_scheme(
      context, kAssetScheme, &AnswerRequest, new std::string(std::move(assetsFolder)),
      +[](gpointer data) { delete static_cast<std::string*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
  webkit_security_manager_register_uri_scheme_as_local(security, kAssetScheme);
}

}  // namespace trawlbox
