// Writing whole files safely: to a temporary file, then renamed into place.
#include "base/FileWriting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "base/TemporaryFiles.h"

namespace trawlbox {

namespace {

// Whether a new name may be made in the folder that holds `path`. A folder without any write
// permission is read-only for us too, even for root.
bool FolderTakesNames(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && (info.st_mode & 0222) != 0 &&
         ::access(folder.c_str(), W_OK) == 0;
}

template <typename Sync>
bool OpenAndSync(const std::string& path, int flags, Sync sync) {
  if (path.find('\0') != std::string::npos) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return false;
  const bool synced = sync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

}  // namespace

bool ReplaceFileContent(const std::string& path, std::string_view content) {
  if (path.find('\0') != std::string::npos || !FolderTakesNames(path)) return false;
  // A new file keeps the mode its temporary file was made with (the user's umask applied);
  // a replaced one keeps its own.
  std::optional<mode_t> mode;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return false;
    // A file without any write permission is read-only for us too, even for root.
    if ((info.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) return false;
    mode = info.st_mode & 07777;
  }
  int fd = -1;
  TemporaryFileName temp(CreateTemporaryBeside(path, fd));
  if (fd < 0) return false;
  bool ok = !mode || ::fchmod(fd, *mode) == 0;
  for (std::size_t done = 0; ok && done < content.size();) {
    const ssize_t written = ::write(fd, content.data() + done, content.size() - done);
    if (written <= 0) {
      ok = false;
    } else {
      done += static_cast<std::size_t>(written);
    }
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.Path().c_str(), path.c_str()) != 0) return false;
  temp.Release();
  return true;
}

bool SyncFileSystemOf(const std::string& path) { return OpenAndSync(path, 0, &::syncfs); }

bool SyncFolder(const std::string& folder) { return OpenAndSync(folder, O_DIRECTORY, &::fsync); }

}  // namespace trawlbox
