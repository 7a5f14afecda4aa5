// A folder claimed by one running program at a time.
#pragma once

#include <optional>
#include <string>

namespace trawlbox {

// A folder claimed by one running program: an exclusive lock (flock) on a file of the folder,
// held while the object lives and let go by the system when the program ends in any way, a
// crash included. A second program (or a second claim in this one) asking for the same folder
// is told that it is in use. Any thread.
class FolderLock {
 public:
  enum class Refusal {
    InUse,     // another program holds the folder
    Unusable,  // the folder or its lock file cannot be made or locked
  };

  ~FolderLock();
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Claims `folder` (made, with its parents, readable by the user only when missing) through
  // the file `lockFileName` in it. On refusal `refusal` says why and `error` describes an
  // unusable folder.
  static std::optional<FolderLock> Take(const std::string& folder, const std::string& lockFileName,
                                        Refusal& refusal, std::string& error);

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace trawlbox
