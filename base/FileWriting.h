#pragma once

#include <string>
#include <string_view>

namespace trawlbox {

// Replaces the file at `path` with `content`: the bytes go to a temporary file beside it,
// which is renamed over the original only when everything was written. On failure the
// original is untouched, no temporary file stays behind, and false is returned. An existing
// file keeps its permission bits; a file without any write permission is not replaced.
// Any thread.
bool ReplaceFileContent(const std::string& path, std::string_view content);

}  // namespace trawlbox
