/*
 * Writes the JSON Lines report of an unattended collection. Open wraps an AppendFile at the given
 * path, and Line turns one page's outcome into a single JSON object on one line. Texts that are
 * empty become null rather than "", and the shop is written as the archive's shop word, or null
 * for an unsupported shop.
 */
#include "capture/CollectReport.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "capture/CollectArchive.h"

namespace trawlbox {
namespace {

nlohmann::json TextOrNull(const std::string& text) {
  return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

}  // namespace

std::optional<CollectReport> CollectReport::Open(const std::string& path, std::string& error,
                                                 AppendFile::WriteCall write) {
  auto file = AppendFile::Open(path, error, nullptr, write);
  if (!file) {
    // The prefix lets the caller's error text tell that this failure came from the report file.
    error = "report: " + error;
    return std::nullopt;
  }
  return CollectReport(std::move(*file));
}

std::string CollectReport::Line(const PageOutcome& outcome) {
  nlohmann::ordered_json line;
  line["address"] = outcome.address;
  const CaptureOutcome& capture = outcome.capture;
  line["shop"] = capture.shop == ShopSite::Unsupported
                     ? nlohmann::json(nullptr)
                     : nlohmann::json(std::string(CollectArchive::ShopWord(capture.shop)));
  line["productId"] = TextOrNull(capture.productId);
  line["title"] = TextOrNull(capture.title);
  line["folder"] = TextOrNull(capture.folder);
  // The member is left out, rather than set to null, when no record file was written.
  if (!capture.recordFile.empty()) line["record"] = capture.recordFile;
  line["filesWritten"] = outcome.filesWritten;
  nlohmann::json failed = nlohmann::json::array();
  for (const FailedItem& item : capture.failedItems) failed.push_back(item.message);
  line["failedItems"] = std::move(failed);
  line["refusal"] = TextOrNull(outcome.Refusal());
  // Rounded to milliseconds, so 1.23456 seconds becomes round(1234.56) / 1000 = 1.235.
  line["seconds"] = std::round(outcome.seconds * 1000) / 1000;
  line["skipped"] = outcome.skipped;
  line["captured"] = outcome.Captured();
  // An indent of -1 keeps the object on a single line, as JSON Lines needs. Invalid UTF-8 in page
  // texts is replaced instead of throwing, and non-ASCII text is written as it is.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace trawlbox
