#pragma once

// A small web site on 127.0.0.1 served from the test's own main loop (libsoup, which comes
// with WebKitGTK), for the browser tests and the response capture benchmark. Pages are
// registered by path; the query does not take part in the choice. Nothing leaves the machine.

#include <glib.h>
#include <libsoup/soup.h>

#include <map>
#include <stdexcept>
#include <string>

namespace trawlbox::testing {

class LoopbackSite {
 public:
  struct Page {
    std::string contentType;
    std::string body;
    int status = 200;
  };

  LoopbackSite() : server_(soup_server_new(nullptr, nullptr)) {
    soup_server_add_handler(server_, "/", &LoopbackSite::Handle, this, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      std::string message = error->message;
      g_error_free(error);
      throw std::runtime_error("loopback server: " + message);
    }
    GSList* uris = soup_server_get_uris(server_);
    char* text = g_uri_to_string(static_cast<GUri*>(uris->data));
    origin_ = text;
    g_free(text);
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    if (!origin_.empty() && origin_.back() == '/') origin_.pop_back();
  }
  ~LoopbackSite() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }
  LoopbackSite(const LoopbackSite&) = delete;
  LoopbackSite& operator=(const LoopbackSite&) = delete;

  // "http://127.0.0.1:<port>"
  const std::string& Origin() const { return origin_; }
  std::string Address(const std::string& pathAndQuery) const { return origin_ + pathAndQuery; }

  void Serve(const std::string& path, Page page) { pages_[path] = std::move(page); }
  // Requests seen for a path.
  int Requests(const std::string& path) const {
    const auto found = requests_.find(path);
    return found == requests_.end() ? 0 : found->second;
  }

 private:
  static void Handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                     gpointer data) {
    auto* site = static_cast<LoopbackSite*>(data);
    ++site->requests_[path];
    const auto found = site->pages_.find(path);
    if (found == site->pages_.end()) {
      soup_server_message_set_status(message, 404, nullptr);
      soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_STATIC, "not found", 9);
      return;
    }
    const Page& page = found->second;
    soup_server_message_set_status(message, page.status, nullptr);
    soup_message_headers_append(soup_server_message_get_response_headers(message),
                                "Cache-Control", "no-store");
    soup_server_message_set_response(message, page.contentType.c_str(), SOUP_MEMORY_COPY,
                                     page.body.data(), page.body.size());
  }

  SoupServer* server_;
  std::string origin_;
  std::map<std::string, Page> pages_;
  std::map<std::string, int> requests_;
};

}  // namespace trawlbox::testing
