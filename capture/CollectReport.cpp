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
    error = "report: " + error;
    return std::nullopt;
  }
  return CollectReport(std::move(*file));
}

std::string CollectReport::Line(const PageOutcome& outcome) {
  nlohmann::ordered_json line;
  line["address"] = outcome.address;
  line["shop"] = outcome.shop == ShopSite::Unsupported
                     ? nlohmann::json(nullptr)
                     : nlohmann::json(std::string(CollectArchive::ShopWord(outcome.shop)));
  line["productId"] = TextOrNull(outcome.productId);
  line["title"] = TextOrNull(outcome.title);
  line["folder"] = TextOrNull(outcome.folder);
  line["filesWritten"] = outcome.filesWritten;
  line["failedItems"] = outcome.failedItems;
  line["refusal"] = TextOrNull(outcome.refusal);
  line["seconds"] = std::round(outcome.seconds * 1000) / 1000;
  line["skipped"] = outcome.skipped;
  line["captured"] = outcome.captured;
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace trawlbox
