#pragma once

#include <string>

namespace trawlbox {

// Fetches one address with a plain GET and stores the body as a file. Used by the download
// worker from its own thread, one call at a time.
class Downloader {
 public:
  virtual ~Downloader() = default;
  // On success the file at `path` holds the complete body (an earlier file of that name is
  // replaced) and true is returned. On failure false is returned, an earlier file of that
  // name is left as it was and no partial file remains.
  virtual bool Download(const std::string& address, const std::string& path) = 0;
};

}  // namespace trawlbox
