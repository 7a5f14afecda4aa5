// A downloaded body held in a temporary file until it takes its target's name.
#include "capture/download/FileBody.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace trawlbox {

FileBody::FileBody(std::string target) : target_(std::move(target)) {}

FileBody::~FileBody() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileBody::Begin() {
  // A failure is never cleared, so every later attempt on this object is refused at once.
  if (failed_) return false;
  if (!name_) {
    int fd = -1;
    // The temporary file is created at the first attempt, beside the target, so that Commit
    // renames within one directory.
    name_ = std::make_unique<TemporaryFileName>(CreateTemporaryBeside(target_, fd));
    fd_ = fd;
    if (fd_ < 0) failed_ = true;
    return !failed_;
  }
  // A later attempt truncates the file and rewinds it so the new body starts at byte 0. Truncating
  // alone would leave the write offset at the old end.
  if (fd_ < 0 || ::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) failed_ = true;
  return !failed_;
}

BodySink::Take FileBody::Write(std::string_view bytes) {
  if (failed_ || fd_ < 0) return Take::Refuse;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    // A write interrupted by a signal is retried. Short writes loop over the rest, and an error or
    // a zero-byte write refuses the body.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failed_ = true;
      return Take::Refuse;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return Take::All;
}

bool FileBody::Close() {
  if (fd_ >= 0) {
    // A failing close also counts, since it can be the first report that written bytes did not
    // reach the file.
    if (::close(fd_) != 0) failed_ = true;
    fd_ = -1;
  }
  // This is also false when Begin never created a temporary file.
  return !failed_ && name_ != nullptr;
}

bool FileBody::Commit() {
  if (!Close()) return false;
  if (std::rename(name_->Path().c_str(), target_.c_str()) != 0) return false;
  // The name is released only after the rename has succeeded. When rename fails it stays held, and
  // the file stays under its temporary name.
  name_->Release();
  return true;
}

}  // namespace trawlbox
