#pragma once

#include <sys/types.h>

#include <string>

namespace trawlbox::test {

// Starts tests/support/fixture_http_server.py on a free loopback port for the life of the
// object and stops it on destruction. See the script for its routes.
class FixtureHttpServer {
 public:
  FixtureHttpServer();
  ~FixtureHttpServer();
  FixtureHttpServer(const FixtureHttpServer&) = delete;
  FixtureHttpServer& operator=(const FixtureHttpServer&) = delete;

  // "http://127.0.0.1:<port>" followed by `path` (which starts with "/").
  std::string Url(const std::string& path) const;
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// The body the server's /data/<n>/<tag> route sends.
std::string FixtureData(const std::string& tag, std::size_t size);
// The body the server's /media/<n>/<tag> route sends: a media file's first bytes, then data.
std::string FixtureMedia(const std::string& tag, std::size_t size);

}  // namespace trawlbox::test
