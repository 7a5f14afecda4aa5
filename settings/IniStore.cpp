/*
 * Implements IniStore by reading the whole file into lines on every call. It finds the first
 * matching section header and key line by comparing trimmed text without regard to ASCII case. A
 * write edits the line vector and writes all of it back through ReplaceFileContent. The typed
 * getters format their default as text and parse whatever string comes back, so a missing key and
 * a stored default parse alike. The parsers read digits up to the first other character and signal
 * no errors, and the executable-path helpers build the default file locations.
 */
#include "settings/IniStore.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "base/FileWriting.h"
#include "base/TextUnits.h"

namespace trawlbox {
namespace {

// GetString passes this limit to CutToUtf16Units for both stored values and defaults.
constexpr std::size_t kMaxValueUnits = 65535;

std::string_view Trim(std::string_view text) {
  // Stripping '\r' lets files with CRLF endings match, because lines are split only at '\n' and
  // keep their '\r'.
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// ASCII folding only: every byte of a multi-byte UTF-8 sequence is 0x80 or above, so such bytes
// must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The file as lines, without their "\n". A byte-order mark on the first line is kept in the
// text but ignored when the line is matched.
struct IniFile {
  std::vector<std::string> lines;
  bool exists = false;
};

// When the file cannot be opened, the result has no lines, so reads fall back to their defaults
// and a write starts from an empty file.
IniFile ReadFile(const std::string& path) {
  IniFile file;
  std::ifstream in(path, std::ios::binary);
  if (!in) return file;
  file.exists = true;
  std::ostringstream content;
  content << in.rdbuf();
  const std::string text = content.str();
  std::size_t start = 0;
  // "a\nb\n" gives "a" and "b" with no empty last line, while "a\n\nb" keeps the empty middle
  // line; WriteFile puts a '\n' after every line, so a file without a final newline gains one.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    file.lines.emplace_back(text, start, end - start);
    start = end + 1;
  }
  return file;
}

std::string_view MatchText(const IniFile& file, std::size_t index) {
  std::string_view line = file.lines[index];
  // The byte-order mark can only precede the first line, so only index 0 is checked.
  if (index == 0 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  return Trim(line);
}

std::optional<std::string_view> HeaderName(std::string_view trimmed) {
  // "[ Main ] x" gives "Main": the name is trimmed and the text after the first ']' is ignored,
  // while "[Main" without a ']' is no header.
  if (!trimmed.starts_with('[')) return std::nullopt;
  const std::size_t close = trimmed.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(trimmed.substr(1, close - 1));
}

std::optional<std::pair<std::string_view, std::string_view>> Entry(std::string_view trimmed) {
  const std::size_t eq = trimmed.find('=');
  // A header holding '=' such as "[a=b]" is not an entry; the key ends at the first '=', so
  // "a=b=c" gives key "a" and value "b=c".
  if (eq == std::string_view::npos || HeaderName(trimmed)) return std::nullopt;
  return std::make_pair(Trim(trimmed.substr(0, eq)), Trim(trimmed.substr(eq + 1)));
}

// Lines [header, end) of the first section named `section`; header == npos when absent.
struct SectionSpan {
  std::size_t header = std::string::npos;
  std::size_t end = 0;
};

// The search stops at the first header after the match, so later sections with the same name are
// ignored; for lines "[A]", "x=1", "[B]" and section "a", header is 0 and end is 2.
SectionSpan FindSection(const IniFile& file, std::string_view section) {
  SectionSpan span;
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    const auto name = HeaderName(MatchText(file, i));
    if (!name) continue;
    if (span.header != std::string::npos) {
      span.end = i;
      return span;
    }
    if (EqualsIgnoringCase(*name, section)) span.header = i;
  }
  span.end = file.lines.size();
  return span;
}

std::optional<std::size_t> FindKey(const IniFile& file, const SectionSpan& span,
                                   std::string_view key) {
  if (span.header == std::string::npos) return std::nullopt;
  // Lines without '=' (blanks, comments, stray text) are skipped; only the first matching key
  // counts.
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    const auto entry = Entry(MatchText(file, i));
    if (entry && EqualsIgnoringCase(entry->first, key)) return i;
  }
  return std::nullopt;
}

// The whole file goes through a temporary file beside it, so a crash or a full disk never
// leaves a half-written settings file.
bool WriteFile(const std::string& path, const IniFile& file) {
  std::string text;
  for (const std::string& line : file.lines) {
    text += line;
    text += '\n';
  }
  return ReplaceFileContent(path, text);
}

std::string EntryLine(std::string_view key, std::string_view value) {
  std::string line(key);
  line += '=';
  line += value;
  return line;
}

// Shared digits parser of GetInt and GetHex: blanks, an optional sign, an optional "0x" in
// base 16, digits up to the first other character; "-" negates modulo 2^32, and a number
// beyond 32 bits gives 0xFFFFFFFF.
std::uint32_t ParseUnsigned(std::string_view text, int base) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                             text[i] == '\r' || text[i] == '\v' || text[i] == '\f')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // With base 16, "0x1F" and "1F" both give 31, and a bare "0x" gives 0.
  if (base == 16 && (text.substr(i, 2) == "0x" || text.substr(i, 2) == "0X")) i += 2;
  std::uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    int digit;
    const char c = text[i];
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    // Clamping after each digit keeps the next multiply inside 64 bits: 0xFFFFFFFF * 16 + 15 still
    // fits.
    if (value > 0xFFFFFFFFull) {
      overflow = true;
      value = 0xFFFFFFFFull;
    }
  }
  if (overflow) return 0xFFFFFFFFu;
  const auto result = static_cast<std::uint32_t>(value);
  return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

}  // namespace

std::string ExecutablePath() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  // On failure the path is empty, and so are the directory and name derived from it.
  if (length <= 0) return {};
  path.resize(static_cast<std::size_t>(length));
  return path;
}

std::string ExecutableDirectory() {
  const std::string path = ExecutablePath();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FileNameWithoutExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // Only the last extension is cut: "archive.tar.gz" gives "archive.tar".
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string ExecutableName(bool keepExtension) {
  const std::string path = ExecutablePath();
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return keepExtension ? name : FileNameWithoutExtension(name);
}

IniStore::IniStore() : path_(ExecutableDirectory() + "/" + ExecutableName(false) + ".ini") {}

IniStore::IniStore(std::string_view name, bool absolute) { SetFile(name, absolute); }

void IniStore::SetFile(std::string_view name, bool absolute) {
  // A relative name is joined with "/" as given, with no normalising.
  path_ = absolute ? std::string(name) : ExecutableDirectory() + "/" + std::string(name);
}

std::string IniStore::GetString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  const IniFile file = ReadFile(path_);
  // FindKey returns nothing when the section is absent, so the default is used.
  const auto line = FindKey(file, FindSection(file, section), key);
  // The second Entry parse cannot fail, because FindKey returns only lines that Entry accepted;
  // the value is trimmed, so " x " reads back as "x".
  const std::string_view value = line ? Entry(MatchText(file, *line))->second : defaultValue;
  return std::string(CutToUtf16Units(value, kMaxValueUnits));
}

std::int32_t IniStore::GetInt(std::string_view section, std::string_view key,
                              std::int32_t defaultValue) const {
  // A missing key round-trips the default, so -5 becomes "-5" and then -5, but a stored "abc"
  // gives 0, not the default.
  return ParseInt(GetString(section, key, FormatInt(defaultValue)));
}

std::uint32_t IniStore::GetHex(std::string_view section, std::string_view key,
                               std::uint32_t defaultValue) const {
  return ParseHex(GetString(section, key, FormatHex(defaultValue)));
}

double IniStore::GetDouble(std::string_view section, std::string_view key,
                           double defaultValue) const {
  return ParseDouble(GetString(section, key, FormatDouble(defaultValue)));
}

bool IniStore::WriteString(std::string_view section, std::string_view key,
                           std::string_view value) const {
  // Each part must stay on its one line: a line break would make a second entry (or section)
  // of the rest.
  for (std::string_view part : {section, key, value}) {
    // The check runs before the file is read, so a rejected write leaves the file untouched.
    if (part.find_first_of("\r\n") != std::string_view::npos) return false;
  }
  IniFile file = ReadFile(path_);
  const SectionSpan span = FindSection(file, section);
  // A missing section is appended at the file's end, together with its entry and no blank line
  // before it.
  if (span.header == std::string::npos) {
    file.lines.push_back("[" + std::string(section) + "]");
    file.lines.push_back(EntryLine(key, value));
  } else if (const auto line = FindKey(file, span, key)) {
    // The new line uses the caller's key spelling, dropping the old line's letter case and
    // spacing.
    file.lines[*line] = EntryLine(key, value);
  } else {
    // After the section's last non-blank line, so blank separator lines stay below it.
    std::size_t insertAt = span.end;
    while (insertAt > span.header + 1 && MatchText(file, insertAt - 1).empty()) --insertAt;
    file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                      EntryLine(key, value));
  }
  return WriteFile(path_, file);
}

bool IniStore::WriteInt(std::string_view section, std::string_view key, std::int32_t value) const {
  return WriteString(section, key, FormatInt(value));
}

bool IniStore::WriteHex(std::string_view section, std::string_view key, std::uint32_t value) const {
  return WriteString(section, key, FormatHex(value));
}

bool IniStore::WriteDouble(std::string_view section, std::string_view key, double value) const {
  return WriteString(section, key, FormatDouble(value));
}

bool IniStore::DeleteEntry(std::string_view section, std::string_view key) const {
  IniFile file = ReadFile(path_);
  const SectionSpan span = FindSection(file, section);
  // Deleting from an absent section counts as success and does not touch the file.
  if (span.header == std::string::npos) return true;
  const auto begin = file.lines.begin();
  if (key.empty()) {
    // An empty key erases the header up to the next header, including the section's trailing blank
    // lines.
    file.lines.erase(begin + static_cast<std::ptrdiff_t>(span.header),
                     begin + static_cast<std::ptrdiff_t>(span.end));
  } else if (const auto line = FindKey(file, span, key)) {
    file.lines.erase(begin + static_cast<std::ptrdiff_t>(*line));
  } else {
    return true;
  }
  return WriteFile(path_, file);
}

std::string IniStore::FormatInt(std::int32_t value) { return std::to_string(value); }

std::string IniStore::FormatHex(std::uint32_t value) {
  char buffer[16];
  // Uppercase hex with no padding: 255 gives "0xFF".
  std::snprintf(buffer, sizeof buffer, "0x%X", static_cast<unsigned>(value));
  return buffer;
}

std::string IniStore::FormatDouble(double value) {
  // to_chars, unlike printf, ignores the locale: the point stays a "." under any desktop
  // language.
  char buffer[512];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return "0.000000";
  return std::string(buffer, result.ptr);
}

std::int32_t IniStore::ParseInt(std::string_view text) {
  // Values above INT32_MAX wrap on the cast, so "4294967295" gives -1.
  return static_cast<std::int32_t>(ParseUnsigned(text, 10));
}

std::uint32_t IniStore::ParseHex(std::string_view text) { return ParseUnsigned(text, 16); }

double IniStore::ParseDouble(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  double value = 0.0;
  const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
  // "abc" gives 0.0 and "3.5kg" gives 3.5, because from_chars stops at the first character it
  // cannot use; an out-of-range number leaves value at 0.0.
  if (result.ec == std::errc::invalid_argument) return 0.0;
  return negative ? -value : value;
}

}  // namespace trawlbox
