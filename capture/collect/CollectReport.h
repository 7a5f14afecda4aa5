// The run's machine-readable report: one JSON line per page.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "capture/collect/AppendFile.h"
#include "capture/collect/PageOutcome.h"

namespace trawlbox {

// The time as RFC 3339 in UTC with milliseconds ("2026-12-13T23:35:28.577Z").
std::string Rfc3339(std::chrono::system_clock::time_point time);

// The machine-readable report of unattended runs: JSON Lines, one object per page, added as
// each page ends (after the lines of earlier runs in the same file):
//
//   {"address": "...", "shop": "taobao" | null, "productId": "..." | null,
//    "title": "..." | null, "folder": "..." | null,
//    "record": "<folder>/商品信息.json" (only when the page's JSON record was written),
//    "filesWritten": 11,
//    "failedItems": ["主图下载失败", ...], "refusal": "..." | null,
//    "code": "login-wall" | "not-loaded" | "failed-items" | ... | null,
//    "startedAt": "2026-12-13T23:35:28.577Z", "endedAt": "...", "seconds": 1.25,
//    "skipped": false, "captured": true}
//
// `refusal` is the message for a person, `code` its stable name for programs
// (PageOutcome::Code); the times are RFC 3339 in UTC.
//
// Texts the page gave that are not valid UTF-8 are written with U+FFFD in their place.
// Main thread only.
class CollectReport {
 public:
  // Opens (creates) the file for appending; nothing, with `error` set, when it cannot. Lines
  // are added as AppendFile adds them, whole or not at all; `write` is the file's write call
  // (AppendFile::WriteCall; tests give a failing one).
  static std::optional<CollectReport> Open(const std::string& path, std::string& error,
                                           AppendFile::WriteCall write = nullptr);

  // The line of one page, without its line feed.
  static std::string Line(const PageOutcome& outcome);
  // Appends the page's line; false when it could not be written completely. `sync` says when
  // it reaches the disk (AppendFile::LineSync).
  bool Add(const PageOutcome& outcome, AppendFile::LineSync sync = AppendFile::LineSync::Now) {
    return file_.AppendLine(Line(outcome), sync);
  }
  // Flushes the lines added Later to the disk.
  bool Sync() { return file_.Sync(); }
  const std::string& Path() const { return file_.Path(); }

 private:
  explicit CollectReport(AppendFile file) : file_(std::move(file)) {}
  AppendFile file_;
};

}  // namespace trawlbox
