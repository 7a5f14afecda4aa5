// Files written on the way to their real names, registered so that none is left behind.
#include "base/TemporaryFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

namespace trawlbox {
namespace {

// A registered name: how many TemporaryFileName objects hold it, and the descriptor whose
// lock tells other programs (and this one's leftover removal) that the file is in use.
struct Registration {
  int holders = 0;
  int lock = -1;
};

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Never destroyed: the program's end may reach it while a worker thread still runs.
std::map<std::string, Registration>& Registry() {
  static auto* registry = new std::map<std::string, Registration>();
  return *registry;
}

constexpr std::string_view kPartMark = ".part-";
constexpr std::size_t kRandomLength = 6;

// A name CreateTemporaryBeside gives: a leading dot and ".part-XXXXXX" at the end.
bool IsTemporaryName(std::string_view name) {
  if (name.size() < kPartMark.size() + kRandomLength || name.front() != '.') return false;
  return name.substr(name.size() - kRandomLength - kPartMark.size(), kPartMark.size()) == kPartMark;
}

// Six random letters and digits.
std::string RandomPart() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kRandomLength];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
    if (n < 0 && errno != EINTR) return {};
  }
  std::string part;
  for (const unsigned char byte : bytes) part += kAlphabet[byte % (sizeof kAlphabet - 1)];
  return part;
}

void Unregister(const std::string& path) {
  std::lock_guard lock(RegistryMutex());
  const auto it = Registry().find(path);
  if (it == Registry().end() || --it->second.holders > 0) return;
  if (it->second.lock >= 0) ::close(it->second.lock);
  Registry().erase(it);
}

}  // namespace

TemporaryFileName::TemporaryFileName(std::string path) : path_(std::move(path)) {
  if (path_.empty()) return;
  std::lock_guard lock(RegistryMutex());
  ++Registry()[path_].holders;
}

TemporaryFileName::~TemporaryFileName() {
  if (path_.empty()) return;
  ::unlink(path_.c_str());
  Release();
}

void TemporaryFileName::Release() {
  if (path_.empty()) return;
  Unregister(path_);
  path_.clear();
}

std::string CreateTemporaryBeside(const std::string& target, int& fd) {
  fd = -1;
  const std::string::size_type slash = target.rfind('/');
  const std::string directory =
      slash == std::string::npos ? std::string(".") : target.substr(0, slash);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string random = RandomPart();
    if (random.empty()) return {};
    // A short name of fixed length: any name that is legal as the target's is long enough.
    const std::string path = directory + "/" + std::string(kPartMark) + random;
    // The mode is the kernel's 0666 less the user's umask, as for any file the user makes.
    const int created = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (created < 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    // The lock says "in use" to every leftover removal. One that took the file between its
    // creation and the lock has removed it: then the name is given up and another made.
    struct stat info {};
    if (::flock(created, LOCK_EX) != 0 || ::fstat(created, &info) != 0) {
      ::close(created);
      ::unlink(path.c_str());
      return {};
    }
    if (info.st_nlink == 0) {
      ::close(created);
      continue;
    }
    // The registry keeps a second descriptor of the same open file, so the lock holds until
    // the file is released, whenever the caller closes its own.
    const int lock = ::fcntl(created, F_DUPFD_CLOEXEC, 0);
    if (lock < 0) {
      ::close(created);
      ::unlink(path.c_str());
      return {};
    }
    {
      std::lock_guard guard(RegistryMutex());
      Registration& registration = Registry()[path];
      if (registration.lock >= 0) ::close(registration.lock);
      registration.lock = lock;
    }
    fd = created;
    return path;
  }
  return {};
}

void RemoveLeftoverTemporaryFiles(const std::string& folder) {
  std::error_code error;
  std::vector<std::filesystem::path> candidates;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error) && IsTemporaryName(it->path().filename().string())) {
      candidates.push_back(it->path());
    }
  }
  for (const auto& path : candidates) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    // A live capture holds the lock; a file whose program ended has none.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
    ::close(fd);
  }
}

void RemoveRegisteredTemporaryFiles() {
  std::lock_guard lock(RegistryMutex());
  for (auto& [path, registration] : Registry()) {
    ::unlink(path.c_str());
    if (registration.lock >= 0) ::close(registration.lock);
  }
  Registry().clear();
}

}  // namespace trawlbox
