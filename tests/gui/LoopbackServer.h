#pragma once

// A libsoup server on 127.0.0.1 at a free port, served from the test's own main loop (libsoup
// comes with WebKitGTK). Every path goes to one handler; the test sites build their pages on
// it. Nothing leaves the machine.

#include <glib.h>
#include <libsoup/soup.h>

#include <stdexcept>
#include <string>

namespace trawlbox::testing {

class LoopbackServer {
 public:
  LoopbackServer(SoupServerCallback handler, gpointer data)
      : server_(soup_server_new(nullptr, nullptr)) {
    soup_server_add_handler(server_, "/", handler, data, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      std::string message = error->message;
      g_error_free(error);
      g_object_unref(server_);
      throw std::runtime_error("loopback server: " + message);
    }
    GSList* uris = soup_server_get_uris(server_);
    origin_ = "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~LoopbackServer() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // "http://127.0.0.1:<port>"
  const std::string& Origin() const { return origin_; }

 private:
  SoupServer* server_;
  std::string origin_;
};

}  // namespace trawlbox::testing
