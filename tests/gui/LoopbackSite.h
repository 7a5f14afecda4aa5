#pragma once

// A small web site on 127.0.0.1 served from the test's own main loop (libsoup, which comes
// with WebKitGTK), for the browser tests and the response capture benchmark. Pages are
// registered by path; the query does not take part in the choice. Nothing leaves the machine.

#include <libsoup/soup.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/gui/LoopbackServer.h"

namespace trawlbox::testing {

class LoopbackSite {
 public:
  struct Page {
    std::string contentType;
    std::string body;
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers = {};  // further response headers
  };

  LoopbackSite() = default;
  LoopbackSite(const LoopbackSite&) = delete;
  LoopbackSite& operator=(const LoopbackSite&) = delete;

  // "http://127.0.0.1:<port>"
  const std::string& Origin() const { return server_.Origin(); }
  std::string Address(const std::string& pathAndQuery) const {
    return server_.Origin() + pathAndQuery;
  }

  void Serve(const std::string& path, Page page) { pages_[path] = std::move(page); }
  // What every path not served otherwise answers (by default a 404).
  void ServeOthers(Page page) { others_ = std::move(page); }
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
    const Page* page = found != site->pages_.end() ? &found->second
                       : site->others_             ? &*site->others_
                                                   : nullptr;
    if (page == nullptr) {
      soup_server_message_set_status(message, 404, nullptr);
      soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_STATIC, "not found", 9);
      return;
    }
    soup_server_message_set_status(message, page->status, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    for (const auto& [name, value] : page->headers) {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    soup_server_message_set_response(message, page->contentType.c_str(), SOUP_MEMORY_COPY,
                                     page->body.data(), page->body.size());
  }

  std::map<std::string, Page> pages_;
  std::optional<Page> others_;
  std::map<std::string, int> requests_;
  // Declared last, so it stops serving before the pages go.
  LoopbackServer server_{&LoopbackSite::Handle, this};
};

}  // namespace trawlbox::testing
