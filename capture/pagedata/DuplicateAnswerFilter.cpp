// Reporting an answer the view learns of along two paths only once.
#include "capture/pagedata/DuplicateAnswerFilter.h"

#include <algorithm>
#include <functional>

namespace trawlbox {

// Expired entries are removed first, so a twin that arrives after kWindow finds nothing and passes
// as a new first report.
bool DuplicateAnswerFilter::IsTwin(Path path, std::string_view address, std::string_view body,
                                   Clock::time_point now) {
  while (!entries_.empty() && now - entries_.front().at > kWindow) entries_.pop_front();

  const std::size_t bodyHash = std::hash<std::string_view>{}(body);
  // A twin must come from the other path; bodies are compared only by size and hash, never byte by
  // byte.
  const auto twin = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    return entry.path != path && entry.bodySize == body.size() && entry.bodyHash == bodyHash &&
           entry.address == address;
  });
  if (twin != entries_.end()) {
    entries_.erase(twin);
    return true;
  }
  entries_.push_back({path, std::string(address), bodyHash, body.size(), now});
  // Past kCapacity entries the oldest is dropped, so its twin would later pass.
  if (entries_.size() > kCapacity) entries_.pop_front();
  return false;
}

}  // namespace trawlbox
