#include "capture/Downloader.h"

#include "capture/FileBody.h"

namespace trawlbox {

bool Downloader::Download(const std::string& address, const std::string& path) {
  FileBody body(path);
  const Transfer transfer{{address}, &body};
  bool ok = false;
  Fetch(std::span<const Transfer>(&transfer, 1), [&ok](std::size_t, bool success) {
    ok = success;
    return std::size_t{1};
  });
  return ok && body.Commit();
}

}  // namespace trawlbox
