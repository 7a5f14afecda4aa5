// The downloader's interface: requests, body sinks and results.
#include "capture/download/Downloader.h"

#include "capture/download/FileBody.h"

namespace trawlbox {

TransferEnd Downloader::FetchOne(const std::string& address, BodySink& sink) {
  const Transfer transfer{{address}, &sink};
  // Stays "stopped" when the stop flag ends Fetch before the callback runs, since the callback
  // then never writes it.
  TransferEnd ended{false, "stopped"};
  Fetch(std::span<const Transfer>(&transfer, 1), [&ended](std::size_t, const TransferEnd& end) {
    ended = end;
    // Returning 1 keeps the only transfer wanted.
    return std::size_t{1};
  });
  return ended;
}

bool Downloader::Download(const std::string& address, const std::string& path,
                          std::string* reason) {
  FileBody body(path);
  TransferEnd ended = FetchOne(address, body);
  // A body that came whole still fails when its temporary file cannot be closed or renamed onto
  // `path`. That failure is reported with kNotWrittenReason.
  if (ended.ok && !body.Commit()) {
    ended.ok = false;
    ended.reason = kNotWrittenReason;
  }
  if (!ended.ok && reason != nullptr) *reason = ended.reason;
  return ended.ok;
}

}  // namespace trawlbox
