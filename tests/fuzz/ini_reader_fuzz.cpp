// A settings file as anything may have left it: read by every typed getter, then written
// with a value and read back. A value the store accepts reads back unchanged (as long as it
// holds no blanks at its ends, which the format does not keep).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/TextUnits.h"
#include "settings/IniStore.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

// A folder of its own for the file, removed when the run ends.
struct Folder {
  Folder() {
    char name[] = "/tmp/trawlbox-ini-fuzz-XXXXXX";
    if (::mkdtemp(name) == nullptr) std::abort();
    path = name;
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string path;
};

std::string FilePath() {
  static const Folder folder;
  return folder.path + "/config.ini";
}

bool HasBlankEnd(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  return !text.empty() && (blank(text.front()) || blank(text.back()));
}

}  // namespace

// Input: the file's text, then after the last NUL byte the value to write.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.rfind('\0');
  const std::string_view fileText =
      split == std::string_view::npos ? input : input.substr(0, split);
  const std::string_view value =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  const std::string path = FilePath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  std::fwrite(fileText.data(), 1, fileText.size(), file);
  std::fclose(file);

  const trawlbox::IniStore store(path, true);
  for (std::string_view section : {"保存设置", "下载设置", "a"}) {
    for (std::string_view key : {"保存路径", "主图", "b"}) {
      (void)store.GetString(section, key, "default");
      (void)store.GetInt(section, key, 7);
      (void)store.GetHex(section, key, 7);
      (void)store.GetDouble(section, key, 7.5);
    }
  }
  if (store.WriteString("保存设置", "保存路径", value)) {
    const std::string back = store.GetString("保存设置", "保存路径", "");
    if (!HasBlankEnd(value) && trawlbox::Utf16Length(value) <= 65535) {
      FUZZ_CHECK(back == value);
    }
  }
  ::unlink(path.c_str());
  return 0;
}
