#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trawlbox {

// Full path of the running executable (/proc/self/exe).
std::string ExecutablePath();
// ExecutablePath up to, not including, its last "/".
std::string ExecutableDirectory();
// The part of ExecutablePath after its last "/"; without keepExtension, cut before its last
// "." (a name without "." stays whole).
std::string ExecutableName(bool keepExtension);
// A file name cut before its last "."; a name without "." stays whole.
std::string FileNameWithoutExtension(std::string_view name);

// Typed access to one INI file, with the semantics of the classic profile-file functions:
// section and key compare without regard to (ASCII) letter case, blanks around keys and
// values are not part of them, the first matching section and key win, and a write leaves
// every other line as it was. Nothing is cached: each call reads or rewrites the file. The
// file is UTF-8. A write goes to a temporary file beside the original that is then renamed
// over it, so the file is never left half-written.
// Holds only the file's path: cheap to create, copy and drop. Not locked; UI thread use.
class IniStore {
 public:
  // <executable directory>/<executable name without extension>.ini
  IniStore();
  // absolute: `name` is the path; otherwise <executable directory>/<name>.
  IniStore(std::string_view name, bool absolute);
  void SetFile(std::string_view name, bool absolute);
  const std::string& Path() const { return path_; }

  // Values read back are cut to 65,535 UTF-16 code units.
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view defaultValue) const;
  std::int32_t GetInt(std::string_view section, std::string_view key,
                      std::int32_t defaultValue) const;
  std::uint32_t GetHex(std::string_view section, std::string_view key,
                       std::uint32_t defaultValue) const;
  double GetDouble(std::string_view section, std::string_view key, double defaultValue) const;

  // Each returns true on success; on failure the file is unchanged. A section, key or value
  // holding a line break (CR or LF) cannot be stored and fails.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value) const;
  bool WriteInt(std::string_view section, std::string_view key, std::int32_t value) const;
  bool WriteHex(std::string_view section, std::string_view key, std::uint32_t value) const;
  bool WriteDouble(std::string_view section, std::string_view key, double value) const;
  // Removes the key's entry; an empty key removes the whole section.
  bool DeleteEntry(std::string_view section, std::string_view key) const;

  // The text forms of typed values, also used to format a typed read's default.
  static std::string FormatInt(std::int32_t value);
  static std::string FormatHex(std::uint32_t value);  // "0x%X"
  static std::string FormatDouble(double value);      // "%lf", always with a "." point
  static std::int32_t ParseInt(std::string_view text);
  static std::uint32_t ParseHex(std::string_view text);
  static double ParseDouble(std::string_view text);

 private:
  std::string path_;
};

}  // namespace trawlbox
