/*
 * Test helpers for worker tests: a scoped temporary directory made with mkdtemp and removed
 * recursively when its owner is destroyed, plus whole-file reading and writing and a listing of a
 * directory tree as relative paths.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace trawlbox::test {

// A fresh directory under the system's temporary directory, removed with its content.
class WorkerTempFolder {
 public:
  WorkerTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "trawlbox-worker-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX of the buffer in place, which is why the pattern needs a
    // writable std::string rather than a temporary.
    path_ = ::mkdtemp(pattern.data());
  }
  ~WorkerTempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Copying is deleted so two objects never remove the same directory.
  WorkerTempFolder(const WorkerTempFolder&) = delete;
  WorkerTempFolder& operator=(const WorkerTempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads up to end of stream, so a file that cannot be opened yields an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteTestFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Every entry below `root`, as paths relative to it ("主图/主图_1.jpg"), directories too.
inline std::set<std::string> TreeOf(const std::string& root) {
  std::set<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    entries.insert(std::filesystem::relative(entry.path(), root).string());
  }
  return entries;
}

}  // namespace trawlbox::test
