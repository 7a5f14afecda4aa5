#pragma once

// A loopback web site that answers every page with the request's User-Agent and
// Accept-Language, in the page and in its own record (with the Cookie header), so a test sees
// what the browser sent.
// "/cookie" also sets a cookie from the server and keeps an entry in the page's local storage.
// Served from the test's own main loop; nothing leaves the machine.

#include <glib.h>
#include <libsoup/soup.h>

#include <string>

#include "tests/gui/LoopbackServer.h"

namespace trawlbox::testing {

class HeaderEchoSite {
 public:
  struct Seen {
    int requests = 0;
    std::string userAgent;
    std::string acceptLanguage;
    std::string cookie;
  };

  HeaderEchoSite() = default;
  HeaderEchoSite(const HeaderEchoSite&) = delete;
  HeaderEchoSite& operator=(const HeaderEchoSite&) = delete;

  std::string Address(const std::string& path) const { return server_.Origin() + path; }
  // What the last request of any page carried.
  const Seen& Last() const { return seen_; }

 private:
  static std::string Header(SoupServerMessage* message, const char* name) {
    const char* value =
        soup_message_headers_get_one(soup_server_message_get_request_headers(message), name);
    return value ? value : "";
  }
  static std::string Escaped(const std::string& text) {
    gchar* escaped = g_markup_escape_text(text.c_str(), -1);
    std::string result = escaped;
    g_free(escaped);
    return result;
  }

  static void Handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                     gpointer data) {
    auto* site = static_cast<HeaderEchoSite*>(data);
    if (std::string(path) == "/favicon.ico") {
      soup_server_message_set_status(message, 404, nullptr);
      return;
    }
    ++site->seen_.requests;
    site->seen_.userAgent = Header(message, "User-Agent");
    site->seen_.acceptLanguage = Header(message, "Accept-Language");
    site->seen_.cookie = Header(message, "Cookie");
    std::string body = "<!DOCTYPE html><html><head><meta charset='utf-8'><title>echo " +
                       std::to_string(site->seen_.requests) + "</title></head><body><p id='ua'>" +
                       Escaped(site->seen_.userAgent) + "</p><p id='lang'>" +
                       Escaped(site->seen_.acceptLanguage) + "</p>";
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    if (std::string(path) == "/cookie") {
      soup_message_headers_append(headers, "Set-Cookie", "fresh=1; Max-Age=86400; Path=/");
      body += "<script>localStorage.setItem('kept', '1');</script>";
    }
    body += "</body></html>";
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY,
                                     body.data(), body.size());
  }

  Seen seen_;
  // Declared last, so it stops serving before the record goes.
  LoopbackServer server_{&HeaderEchoSite::Handle, this};
};

}  // namespace trawlbox::testing
