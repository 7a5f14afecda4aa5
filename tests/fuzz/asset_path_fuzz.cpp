// The path of an address under the program's own scheme, as any page may ask for it: what is
// served is always a regular file inside the assets folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/browser/AssetScheme.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

// A folder of its own, removed when the run ends.
struct Folder {
  Folder() {
    char name[] = "/tmp/trawlbox-asset-fuzz-XXXXXX";
    if (::mkdtemp(name) == nullptr) std::abort();
    path = name;
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string path;
};

// assets/ with a page, a sub-folder and a link out of the folder; a secret file beside it.
const std::string& AssetsRoot() {
  static const Folder folder;
  static const std::string root = [] {
    const std::string base = folder.path;
    const std::string assets = base + "/assets";
    ::mkdir(assets.c_str(), 0755);
    ::mkdir((assets + "/img").c_str(), 0755);
    for (const std::string& file :
         {assets + "/AppStartPage.html", assets + "/img/a b.png", base + "/secret.txt"}) {
      const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0644);
      if (fd >= 0) ::close(fd);
    }
    if (::symlink("../secret.txt", (assets + "/out").c_str()) != 0) std::abort();
    char resolved[PATH_MAX];
    if (::realpath(assets.c_str(), resolved) == nullptr) std::abort();
    return std::string(resolved);
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> file = trawlbox::AssetFilePath(AssetsRoot(), path);
  if (!file) return 0;
  FUZZ_CHECK(file->starts_with(AssetsRoot() + "/"));
  struct stat info {};
  FUZZ_CHECK(::lstat(file->c_str(), &info) == 0 && S_ISREG(info.st_mode));
  return 0;
}
