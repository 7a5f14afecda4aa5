#include "base/FileWriting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/TemporaryFiles.h"

namespace trawlbox {

bool ReplaceFileContent(const std::string& path, std::string_view content) {
  if (path.find('\0') != std::string::npos) return false;
  mode_t mode = 0666;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return false;
    // A file without any write permission is read-only for us too, even for root.
    if ((info.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) return false;
    mode = info.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  int fd = -1;
  TemporaryFileName temp(CreateTemporaryBeside(path, fd));
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode) == 0;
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

}  // namespace trawlbox
