// A file that whole lines are only ever added to (the run's archive and report).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace trawlbox {

// A file that lines are only ever added to (the run's archive and report). Lines are whole
// or absent: each line goes to the file in one write and is flushed to the disk before
// AppendLine returns (or, when the caller asks for it, with a later line or Sync: a killed
// program loses none of them, only a power loss may); a write cut short (a full disk) is cut
// back off the file, and a last line without its line feed found on opening (a write cut short
// by a killed program or a power loss) is cut off too, so no later line is ever glued onto a
// fragment. Main thread only.
class AppendFile {
 public:
  // The system call that writes the bytes: write(2) unless a test puts another in its place.
  using WriteCall = ssize_t (*)(int fd, const void* bytes, std::size_t size);
  // When a line added reaches the disk: before AppendLine returns, or with the next line added
  // Now, the next Sync or the closing of the file, whichever comes first.
  enum class LineSync { Now, Later };

  ~AppendFile();
  AppendFile(AppendFile&& other) noexcept;
  AppendFile& operator=(AppendFile&& other) noexcept;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens the file for appending, creating it when missing (its mode as the user's umask
  // makes it). `existing`, when given, receives what the file held (without a fragment);
  // otherwise only the file's end is read. Nothing when it cannot be opened, read or cut
  // back; `error` then says why.
  static std::optional<AppendFile> Open(const std::string& path, std::string& error,
                                        std::string* existing = nullptr, WriteCall write = nullptr);

  const std::string& Path() const { return path_; }
  // Appends `line` and a line feed; false, with the file as it was, when it could not be
  // written completely (or, Now, not flushed to the disk).
  bool AppendLine(std::string_view line, LineSync sync = LineSync::Now);
  // Flushes the lines added Later to the disk; true when they are there (or there were none).
  bool Sync();

 private:
  AppendFile(std::string path, int fd, WriteCall write);

  std::string path_;
  int fd_ = -1;
  WriteCall write_ = nullptr;
  bool unsynced_ = false;  // lines were added Later and not flushed since
};

}  // namespace trawlbox
