#include "base/TemporaryFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

namespace trawlbox {
namespace {

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Never destroyed: the program's end may reach it while a worker thread still runs.
std::multiset<std::string>& Registry() {
  static auto* registry = new std::multiset<std::string>();
  return *registry;
}

constexpr std::string_view kPartMark = ".part-";
constexpr std::size_t kRandomLength = 6;  // the XXXXXX of mkostemp

// A name CreateTemporaryBeside gives: a leading dot and ".part-XXXXXX" at the end.
bool IsTemporaryName(std::string_view name) {
  if (name.size() < kPartMark.size() + kRandomLength || name.front() != '.') return false;
  return name.substr(name.size() - kRandomLength - kPartMark.size(), kPartMark.size()) == kPartMark;
}

}  // namespace

TemporaryFileName::TemporaryFileName(std::string path) : path_(std::move(path)) {
  if (path_.empty()) return;
  std::lock_guard lock(RegistryMutex());
  Registry().insert(path_);
}

TemporaryFileName::~TemporaryFileName() {
  if (path_.empty()) return;
  ::unlink(path_.c_str());
  Release();
}

void TemporaryFileName::Release() {
  if (path_.empty()) return;
  std::lock_guard lock(RegistryMutex());
  const auto it = Registry().find(path_);
  if (it != Registry().end()) Registry().erase(it);
  path_.clear();
}

std::string CreateTemporaryBeside(const std::string& target, int& fd) {
  const std::string::size_type slash = target.rfind('/');
  const std::string directory =
      slash == std::string::npos ? std::string(".") : target.substr(0, slash);
  // A short name of fixed length: any name that is legal as the target's is long enough.
  std::string path = directory + "/.part-XXXXXX";
  fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return {};
  ::fchmod(fd, 0644);  // a saved file reads like any file the user made, not 0600
  return path;
}

void RemoveLeftoverTemporaryFiles(const std::string& folder) {
  std::error_code error;
  std::vector<std::filesystem::path> leftovers;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error) && IsTemporaryName(it->path().filename().string())) {
      leftovers.push_back(it->path());
    }
  }
  for (const auto& path : leftovers) std::filesystem::remove(path, error);
}

void RemoveRegisteredTemporaryFiles() {
  std::lock_guard lock(RegistryMutex());
  for (const std::string& path : Registry()) ::unlink(path.c_str());
  Registry().clear();
}

}  // namespace trawlbox
