/*
 * Opens a regular file for appending and reads what it already holds, to learn whether its last
 * line lacks a line feed, then adds lines one at a time. The object owns its descriptor and closes
 * it on destruction or move-assignment. A moved-from object holds -1, so its AppendLine returns
 * false.
 */
#include "capture/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace trawlbox {
namespace {

// Loops because write may take only part of the bytes: the rest is sent from where the last call
// stopped. A call cut short by a signal (EINTR) is retried. Any other error returns false,
// possibly after some bytes were already written.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

AppendFile::AppendFile(std::string path, int fd, bool needsLineFeed)
    : path_(std::move(path)), fd_(fd), needsLineFeed_(needsLineFeed) {}

AppendFile::AppendFile(AppendFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      needsLineFeed_(other.needsLineFeed_) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this == &other) return *this;
  if (fd_ >= 0) ::close(fd_);
  path_ = std::move(other.path_);
  fd_ = std::exchange(other.fd_, -1);
  needsLineFeed_ = other.needsLineFeed_;
  return *this;
}

AppendFile::~AppendFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<AppendFile> AppendFile::Open(const std::string& path, std::string& error,
                                           std::string* existing) {
  // O_APPEND puts every write at the end of the file. O_RDWR rather than write-only lets the pread
  // loop below read the existing contents.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "cannot use " + path + ": not a regular file";
    ::close(fd);
    return std::nullopt;
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    // Reading at an offset equal to what has been read so far leaves the descriptor's position
    // untouched; 64 KiB chunks are read until a read returns 0.
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  const bool needsLineFeed = !text.empty() && text.back() != '\n';
  if (existing) *existing = std::move(text);
  return AppendFile(path, fd, needsLineFeed);
}

bool AppendFile::AppendLine(std::string_view line) {
  if (fd_ < 0) return false;
  std::string bytes = needsLineFeed_ ? "\n" : "";
  bytes += line;
  bytes += '\n';
  if (!WriteAll(fd_, bytes)) return false;
  needsLineFeed_ = false;
  // On the disk before the page counts as done: a power loss must not lose the line.
  return ::fdatasync(fd_) == 0;
}

}  // namespace trawlbox
