// The run's machine-readable report: one JSON line per page.
#include "capture/collect/CollectReport.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "capture/collect/CollectArchive.h"

namespace trawlbox {
namespace {

// An empty text becomes JSON null rather than "", so a reader of the report sees a missing product
// id, title or folder as null.
nlohmann::json TextOrNull(const std::string& text) {
  return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

}  // namespace

// Rounds toward the earlier second even before the epoch. For example, millis -1 gives seconds (-1
// - 999) / 1000 = -1 and a millisecond part of -1 - (-1000) = 999, that is 23:59:59.999 of the day
// before. Plain truncation would give second 0 with -1 ms.
std::string Rfc3339(std::chrono::system_clock::time_point time) {
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  const std::time_t seconds =
      static_cast<std::time_t>(millis >= 0 ? millis / 1000 : (millis - 999) / 1000);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(millis - static_cast<long long>(seconds) * 1000));
  return text;
}

std::optional<CollectReport> CollectReport::Open(const std::string& path, std::string& error,
                                                 AppendFile::WriteCall write) {
  auto file = AppendFile::Open(path, error, nullptr, write);
  if (!file) {
    // Marks the message so the caller can tell that it was the report file that could not be
    // opened.
    error = "report: " + error;
    return std::nullopt;
  }
  return CollectReport(std::move(*file));
}

std::string CollectReport::Line(const PageOutcome& outcome) {
  // ordered_json keeps keys in the order they are set, so every line lists its fields in the order
  // of the assignments below.
  nlohmann::ordered_json line;
  line["address"] = outcome.address;
  const CaptureOutcome& capture = outcome.capture;
  line["shop"] = capture.shop == ShopSite::Unsupported
                     ? nlohmann::json(nullptr)
                     : nlohmann::json(std::string(CollectArchive::ShopWord(capture.shop)));
  line["productId"] = TextOrNull(capture.productId);
  line["title"] = TextOrNull(capture.title);
  line["folder"] = TextOrNull(capture.folder);
  // The key is left out entirely when no record file was written, unlike the fields above, which
  // become null.
  if (!capture.recordFile.empty()) line["record"] = capture.recordFile;
  line["filesWritten"] = outcome.filesWritten;
  nlohmann::json failed = nlohmann::json::array();
  // Only the messages of the failed items go in, and there is an empty array when none failed.
  for (const FailedItem& item : capture.failedItems) failed.push_back(item.message);
  line["failedItems"] = std::move(failed);
  line["refusal"] = TextOrNull(outcome.Refusal());
  // The stable code of the end beside the message (PageOutcome::Code); null when complete.
  line["code"] = TextOrNull(outcome.Code());
  line["startedAt"] = Rfc3339(outcome.startedAt);
  line["endedAt"] = Rfc3339(outcome.endedAt);
  // Keeps three decimals: 1.23456 s gives round(1234.56) = 1235, then 1.235.
  line["seconds"] = std::round(outcome.seconds * 1000) / 1000;
  line["skipped"] = outcome.skipped;
  line["captured"] = outcome.Captured();
  // Compact output on one line with no line feed. With ensure_ascii false, non-ASCII stays UTF-8.
  // With the replace handler, invalid UTF-8 becomes U+FFFD instead of making dump throw.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace trawlbox
