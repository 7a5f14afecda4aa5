#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trawlbox {

// A file that lines are only ever added to (the run's archive and report). Each line is
// written with one append and flushed to the disk before AppendLine returns, so a process
// that is killed leaves whole lines only. A file whose last line lacks its line feed (a
// write cut short by a power loss) gets one before the next line. Main thread only.
class AppendFile {
 public:
  ~AppendFile();
  AppendFile(AppendFile&& other) noexcept;
  AppendFile& operator=(AppendFile&& other) noexcept;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens the file for appending, creating it when missing. `existing`, when given, receives
  // what the file held. Nothing when it cannot be opened or read; `error` then says why.
  static std::optional<AppendFile> Open(const std::string& path, std::string& error,
                                        std::string* existing = nullptr);

  const std::string& Path() const { return path_; }
  // Appends `line` and a line feed; false when it could not be written completely.
  bool AppendLine(std::string_view line);

 private:
  AppendFile(std::string path, int fd, bool needsLineFeed);

  std::string path_;
  int fd_ = -1;
  bool needsLineFeed_ = false;
};

}  // namespace trawlbox
