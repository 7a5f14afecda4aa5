// Writing whole files safely: to a temporary file, then renamed into place.
#pragma once

#include <string>
#include <string_view>

namespace trawlbox {

// Replaces the file at `path` with `content`: the bytes go to a temporary file beside it,
// which is renamed over the original only when everything was written. On failure the
// original is untouched, no temporary file stays behind, and false is returned. An existing
// file keeps its permission bits, a new one gets those the user's umask leaves; a file
// without any write permission, or in a folder without any, is not replaced.
// Any thread.
bool ReplaceFileContent(const std::string& path, std::string_view content);

// Waits until everything written to the file system that holds `path` is on the disk (file
// contents and folder entries alike); false when the system reports that some of it could not
// be written. One call covers every file a capture wrote, however it was written. Any thread;
// it may take a while when much is waiting to be written.
bool SyncFileSystemOf(const std::string& path);

// Flushes a folder's entries (names created, renamed or removed in it) to the disk; false
// when that fails. Any thread.
bool SyncFolder(const std::string& folder);

}  // namespace trawlbox
