// Safe file and folder names from page data; joining paths, creating folders.
#include "base/PathNames.h"

#include <sys/stat.h>

#include <algorithm>

namespace trawlbox {

bool IsForbiddenNameChar(char c) {
  switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return false;
  }
}

std::string SafeNameFromPageText(std::string_view text) {
  std::string name(text);
  for (char& c : name) {
    if (IsForbiddenNameChar(c) || c == '\0') c = '_';
  }
  if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; })) {
    std::fill(name.begin(), name.end(), '_');
  }
  return name;
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  path += '/';
  path += name;
  return path;
}

namespace {
// A path holding a NUL would be cut short by the system call; treat it as unusable.
bool HasNul(const std::string& path) { return path.find('\0') != std::string::npos; }
}  // namespace

void CreateDirectoryLevel(const std::string& path) {
  if (HasNul(path)) return;
  ::mkdir(path.c_str(), 0777);
}

bool IsDirectory(const std::string& path) {
  if (HasNul(path) || path.empty()) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace trawlbox
