// A folder claimed by one running program at a time.
#include "base/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace trawlbox {
namespace {

// mkdir -p with mode 0700 for what it makes; false with errno set when a level is missing.
bool MakeFolders(const std::string& folder) {
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '/') continue;
    const std::string level = folder.substr(0, at);
    if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

}  // namespace

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

std::optional<FolderLock> FolderLock::Take(const std::string& folder,
                                           const std::string& lockFileName, Refusal& refusal,
                                           std::string& error) {
  refusal = Refusal::Unusable;
  if (folder.empty() || folder.find('\0') != std::string::npos) {
    error = "no folder";
    return std::nullopt;
  }
  if (!MakeFolders(folder)) {
    error = folder + ": " + std::strerror(errno);
    return std::nullopt;
  }
  const std::string path = folder + "/" + lockFileName;
  // Close-on-exec: a helper process the program starts must not keep the claim alive.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int cause = errno;
    ::close(fd);
    if (cause == EWOULDBLOCK) {
      refusal = Refusal::InUse;
      error = folder + " is in use";
    } else {
      error = path + ": " + std::strerror(cause);
    }
    return std::nullopt;
  }
  return FolderLock(fd);
}

}  // namespace trawlbox
