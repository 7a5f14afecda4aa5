// Files written on the way to their real names, registered so that none is left behind.
#pragma once

#include <string>

namespace trawlbox {

// A file that a capture writes only on the way to its real name (a download before it is
// complete, a video while it is joined). Its name is registered while the object lives, so
// that a program ending in the middle of a capture can remove every such file and leave the
// folder with complete files only. The destructor removes the file unless it was released
// (renamed to its real name). Any thread.
class TemporaryFileName {
 public:
  explicit TemporaryFileName(std::string path);
  ~TemporaryFileName();
  TemporaryFileName(const TemporaryFileName&) = delete;
  TemporaryFileName& operator=(const TemporaryFileName&) = delete;

  const std::string& Path() const { return path_; }
  // The file now has its real name (or never existed): nothing to remove.
  void Release();

 private:
  std::string path_;
};

// "<directory>/.part-XXXXXX" beside `target` (in its folder, so a rename moves it into place;
// of a fixed short length, so a target whose name is legal never fails for its temporary
// name; XXXXXX random, so no two captures, of this program or another copy, share a name),
// created empty with the mode the user's umask leaves of 0666; the open descriptor in `fd`,
// or -1 and an empty path when it cannot be created. The file is owned by this program until
// its TemporaryFileName is released or gone (the program holds a lock on it): no leftover
// removal takes it away meanwhile, whoever runs it.
std::string CreateTemporaryBeside(const std::string& target, int& fd);

// Removes the temporary files (named as CreateTemporaryBeside names them) that a program
// killed in the middle of a capture left in `folder` and its subfolders, before a capture
// into that folder starts again. A file that a live capture still owns, of this copy of the
// program or another, is left alone.
void RemoveLeftoverTemporaryFiles(const std::string& folder);

// Removes every registered temporary file. Called once when the program ends while a worker
// may still be writing: a file removed under it can no longer be renamed into place.
void RemoveRegisteredTemporaryFiles();

}  // namespace trawlbox
