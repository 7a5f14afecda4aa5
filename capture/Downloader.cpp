/*
 * Downloads one address into a file by running a single transfer through Fetch, committing the
 * FileBody only when the transfer succeeded, and passing a failure's reason back to the caller.
 */
#include "capture/Downloader.h"

#include "capture/FileBody.h"

namespace trawlbox {

bool Downloader::Download(const std::string& address, const std::string& path,
                          std::string* reason) {
  FileBody body(path);
  const Transfer transfer{{address}, &body};
  TransferEnd ended;
  // Preset so that a transfer whose callback never runs counts as stopped and is not a success.
  ended.reason = "stopped";
  Fetch(std::span<const Transfer>(&transfer, 1), [&ended](std::size_t, const TransferEnd& end) {
    ended = end;
    return std::size_t{1};
  });
  // A completed transfer whose file cannot be committed becomes a failure.
  if (ended.ok && !body.Commit()) {
    ended.ok = false;
    ended.reason = "the file could not be written";
  }
  if (!ended.ok && reason != nullptr) *reason = ended.reason;
  return ended.ok;
}

}  // namespace trawlbox
