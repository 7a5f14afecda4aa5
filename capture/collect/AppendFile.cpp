// A file that whole lines are only ever added to (the run's archive and report).
#include "capture/collect/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace trawlbox {
namespace {

// pread that goes on after an interruption; -1 on failure.
ssize_t ReadAt(int fd, char* buffer, std::size_t size, off_t offset) {
  for (;;) {
    const ssize_t got = ::pread(fd, buffer, size, offset);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// The whole content of the file; nothing when it cannot be read.
std::optional<std::string> ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ReadAt(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()));
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// The length of the file's complete lines, reading backwards from its end only as far as
// the last line feed; -1 when it cannot be read.
off_t CompleteLength(int fd, off_t size) {
  char buffer[4096];
  off_t end = size;
  while (end > 0) {
    const off_t start = std::max<off_t>(0, end - static_cast<off_t>(sizeof buffer));
    const auto length = static_cast<std::size_t>(end - start);
    if (ReadAt(fd, buffer, length, start) != static_cast<ssize_t>(length)) return -1;
    for (std::size_t i = length; i > 0; --i) {
      if (buffer[i - 1] == '\n') return start + static_cast<off_t>(i);
    }
    end = start;
  }
  return 0;
}

}  // namespace

AppendFile::AppendFile(std::string path, int fd, WriteCall write)
    : path_(std::move(path)), fd_(fd), write_(write) {}

AppendFile::AppendFile(AppendFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      write_(other.write_),
      unsynced_(std::exchange(other.unsynced_, false)) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this == &other) return *this;
  Sync();
  if (fd_ >= 0) ::close(fd_);
  path_ = std::move(other.path_);
  fd_ = std::exchange(other.fd_, -1);
  write_ = other.write_;
  unsynced_ = std::exchange(other.unsynced_, false);
  return *this;
}

AppendFile::~AppendFile() {
  Sync();
  if (fd_ >= 0) ::close(fd_);
}

std::optional<AppendFile> AppendFile::Open(const std::string& path, std::string& error,
                                           std::string* existing, WriteCall write) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  const auto fail = [&](const std::string& text) {
    error = text;
    ::close(fd);
    return std::nullopt;
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    return fail("cannot use " + path + ": not a regular file");
  }
  off_t size = info.st_size;
  off_t complete = 0;
  if (existing) {
    std::optional<std::string> text = ReadAll(fd);
    if (!text) return fail("cannot read " + path + ": " + std::strerror(errno));
    size = static_cast<off_t>(text->size());
    const std::size_t lastLineFeed = text->rfind('\n');
    text->resize(lastLineFeed == std::string::npos ? 0 : lastLineFeed + 1);
    complete = static_cast<off_t>(text->size());
    *existing = std::move(*text);
  } else {
    complete = CompleteLength(fd, size);
    if (complete < 0) return fail("cannot read " + path + ": " + std::strerror(errno));
  }
  if (complete < size && ::ftruncate(fd, complete) != 0) {
    return fail("cannot cut the unfinished last line of " + path + ": " + std::strerror(errno));
  }
  return AppendFile(path, fd, write ? write : &::write);
}

bool AppendFile::AppendLine(std::string_view line, LineSync sync) {
  if (fd_ < 0) return false;
  std::string bytes(line);
  bytes += '\n';
  struct stat before {};
  if (::fstat(fd_, &before) != 0) return false;
  ssize_t written = -1;
  do {
    written = write_(fd_, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  if (written != static_cast<ssize_t>(bytes.size())) {
    // A part of the line must not stay: the next line would be glued onto it. When it
    // cannot be cut off, nothing more is added; the next opening cuts it off.
    if (written > 0 && ::ftruncate(fd_, before.st_size) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
    return false;
  }
  if (sync == LineSync::Later) {
    unsynced_ = true;
    return true;
  }
  // On the disk before the page counts as done: a power loss must not lose the line (nor the
  // lines added Later before it: the flush takes the whole file's data).
  unsynced_ = false;
  return ::fdatasync(fd_) == 0;
}

bool AppendFile::Sync() {
  if (!unsynced_ || fd_ < 0) return true;
  unsynced_ = false;
  return ::fdatasync(fd_) == 0;
}

}  // namespace trawlbox
