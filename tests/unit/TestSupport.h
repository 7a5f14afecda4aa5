#pragma once

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/MessageBox.h"
#include "settings/DownloadSettings.h"

namespace trawlbox::test {

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "trawlbox-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Every entry below `root`, as paths relative to it ("主图/主图_1.jpg"), directories too.
inline std::set<std::string> TreeOf(const std::string& root) {
  std::set<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    entries.insert(std::filesystem::relative(entry.path(), root).string());
  }
  return entries;
}

// Records every message box and answers with a fixed button.
class RecordingMessages : public MessageBoxHost {
 public:
  MessageAnswer Show(const Message& message) override {
    shown.push_back(message);
    return answer;
  }
  std::vector<Message> shown;
  MessageAnswer answer = MessageAnswer::Ok;
};

// The settings panel's controls as plain values, counting how often the rule is read.
struct FakeControls : DownloadSettingValues {
  std::string RuleText() const override {
    ++ruleReads;
    return rule;
  }
  mutable int ruleReads = 0;
};

}  // namespace trawlbox::test
