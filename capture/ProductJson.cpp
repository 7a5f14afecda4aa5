// The JSON records of a capture (商品信息.json and the comment pages' files).
#include "capture/ProductJson.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <utility>

#include "base/AddressResolution.h"
#include "base/FileWriting.h"
#include "base/PathNames.h"
#include "capture/ShownPrice.h"
#include "capture/shops/ShopRegistry.h"

namespace trawlbox {
namespace {

// Where a file of `kind` comes in a capture's order of saving.
int KindPlace(const std::string& kind) {
  // The same order the download worker saves items in; a kind not listed gets place 8 and sorts
  // after all of these.
  static constexpr std::string_view kOrder[] = {
      "metadata",          "qrcode",     "main-picture", "variant-picture", "description-picture",
      "description-video", "main-video", "parameters"};
  for (std::size_t i = 0; i < std::size(kOrder); ++i) {
    if (kOrder[i] == kind) return static_cast<int>(i);
  }
  return static_cast<int>(std::size(kOrder));
}

namespace f = product_field;
using Json = nlohmann::ordered_json;

// Empty text becomes null, unlike Member, which keeps empty text.
Json TextOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

// A text member of the record: its text (empty text too), or null when it is missing.
Json Member(const ProductRecord& record, std::string_view member) {
  return record.HasText(member) ? Json(record.Text(member)) : Json(nullptr);
}

Json AddressMember(const ProductRecord& record, std::string_view member,
                   std::string_view pageAddress) {
  // The member is completed against the page address; a result that is empty becomes null.
  return TextOrNull(WholeAddress(record.Text(member), pageAddress));
}

Json ShopKey(ShopSite site) {
  const Shop* shop = FindShop(site);
  return shop != nullptr ? Json(std::string(shop->key)) : Json(nullptr);
}

// `path` in the product folder, as a path relative to it.
std::string InFolder(const std::string& path, const std::string& folder) {
  // Matching on the prefix with its slash keeps folder "a/b" from claiming "a/bc/x.jpg"; a path
  // outside the folder stays as given.
  const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
  return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
}

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view StateOf(const CaptureOutcome& outcome) {
  // Any outcome that did not complete is "stopped", whatever items failed.
  if (outcome.kind != OutcomeKind::Completed) return "stopped";
  return outcome.failedItems.empty() ? "complete" : "incomplete";
}

// Zero or less becomes null, the value used for unnumbered files and items.
Json NumberOrNull(int number) { return number > 0 ? Json(number) : Json(nullptr); }

}  // namespace

// Whole seconds in UTC, for example "2024-01-02T03:04:05Z"; the fraction of a second is dropped.
std::string Rfc3339Utc(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string WholeAddress(std::string_view address, std::string_view pageAddress) {
  if (address.starts_with("//")) return "https:" + std::string(address);
  if (address.starts_with("/")) return ResolveAddress(pageAddress, address);
  return std::string(address);
}

ParameterPair SplitParameterLine(std::string_view line) {
  // The full-width colon is several bytes in UTF-8, so its width is measured rather than taken as
  // 1. Whichever colon comes first splits the line: "品牌：ABC" gives name "品牌" and value "ABC", "a:
  // b：c" gives "a" and "b：c".
  std::size_t at = line.find("：");
  std::size_t width = std::string_view("：").size();
  const std::size_t ascii = line.find(':');
  if (ascii != std::string_view::npos && (at == std::string_view::npos || ascii < at)) {
    at = ascii;
    width = 1;
  }
  // A line without a colon has no name; the whole trimmed line is its value.
  if (at == std::string_view::npos) return {std::nullopt, std::string(Trimmed(line))};
  return {std::string(Trimmed(line.substr(0, at))), std::string(Trimmed(line.substr(at + width)))};
}

namespace {

// A picture saved by the capture, by its kind and number, as the record names it.
using SavedPaths = std::map<std::pair<std::string, int>, std::string>;

Json PriceJson(const ProductRecord& record, ShopSite site) {
  // A missing price is null; a present one is parsed even when its text is empty.
  if (!record.HasText(f::kPrice)) return nullptr;
  const ShownPrice price = ParseShownPrice(record.Text(f::kPrice), site);
  return Json{
      {"text", price.text},
      {"amount", price.amount ? Json(*price.amount) : Json(nullptr)},
      {"maximum", price.maximum ? Json(*price.maximum) : Json(nullptr)},
      {"currency", TextOrNull(price.currency)},
  };
}

// The saved files in the order a capture saves them, by kind and then number, whichever step
// happened to end first (a Tmall QR code comes from a step of its own). A file written twice
// (a QR code the page gave both as an address and as data) is named once, as it was written
// last. `saved` receives each file's path by kind and number.
Json FilesJson(const CaptureOutcome& outcome, SavedPaths& saved) {
  // Maps each relative path to its index in files, so a file written again replaces its earlier
  // entry in place; saved likewise keeps the last path for a kind and number.
  std::map<std::string, std::size_t> entryOfPath;
  Json files = Json::array();
  for (const SavedFile& file : outcome.savedFiles) {
    const std::string path = InFolder(file.path, outcome.folder);
    saved[{file.kind, file.number}] = path;
    Json entry{
        {"path", path},
        {"kind", file.kind},
        {"number", NumberOrNull(file.number)},
        {"source", TextOrNull(file.source)},
        {"original", file.original ? Json(*file.original) : Json(nullptr)},
    };
    if (const auto known = entryOfPath.find(path); known != entryOfPath.end()) {
      files[known->second] = std::move(entry);
    } else {
      entryOfPath.emplace(path, files.size());
      files.push_back(std::move(entry));
    }
  }
  // stable_sort keeps the writing order among files of the same place; a null number sorts as 0,
  // ahead of numbered files of its kind.
  std::stable_sort(files.begin(), files.end(), [](const Json& a, const Json& b) {
    const auto place = [](const Json& file) {
      return std::pair{KindPlace(file["kind"].get<std::string>()),
                       file["number"].is_number() ? file["number"].get<int>() : 0};
    };
    return place(a) < place(b);
  });
  return files;
}

Json VariantsJson(const ProductRecord& record, const SavedPaths& saved, const std::string& page) {
  Json variants = Json::array();
  const std::vector<ListEntry> pictures = record.List(f::kSkuPicThumbnails);
  const std::vector<ListEntry> names = record.List(f::kSkuNames);
  // One variant per entry of the longer list; variant i takes the variant picture numbered i + 1,
  // and a missing name, picture or source is null.
  for (std::size_t i = 0; i < std::max(pictures.size(), names.size()); ++i) {
    const auto file = saved.find({"variant-picture", static_cast<int>(i + 1)});
    variants.push_back(Json{
        {"name", i < names.size() && names[i] ? Json(*names[i]) : Json(nullptr)},
        {"picture", file != saved.end() ? Json(file->second) : Json(nullptr)},
        {"source", i < pictures.size() && pictures[i] ? TextOrNull(WholeAddress(*pictures[i], page))
                                                      : Json(nullptr)},
    });
  }
  return variants;
}

Json ParametersJson(const ProductRecord& record) {
  Json parameters = Json::array();
  for (const ListEntry& line : record.List(f::kDetailTexts)) {
    // Null entries of the list are skipped, so parameters may be fewer than the list's entries.
    if (!line) continue;
    const ParameterPair pair = SplitParameterLine(*line);
    parameters.push_back(Json{
        {"name", pair.name ? Json(*pair.name) : Json(nullptr)},
        {"value", pair.value},
        {"text", *line},
    });
  }
  return parameters;
}

Json FailedItemsJson(const CaptureOutcome& outcome) {
  Json failed = Json::array();
  for (const FailedItem& item : outcome.failedItems) {
    failed.push_back(Json{
        {"kind", item.kind},
        {"number", NumberOrNull(item.number)},
        {"address", TextOrNull(item.address)},
        {"reason", item.reason},
        {"message", item.message},
    });
  }
  return failed;
}

}  // namespace

Json ProductJson(const ProductJsonSource& source) {
  const ProductRecord& record = source.record;
  const CaptureOutcome& outcome = source.outcome;
  const std::string& page = source.pageAddress;
  // An ordered_json record, so keys appear in the file in the order they are set here.
  Json json;
  json["schemaVersion"] = kRecordSchemaVersion;
  json["capturedAt"] = Rfc3339Utc(source.capturedAt);
  json["state"] = StateOf(outcome);
  json["pageAddress"] = page;
  json["productAddress"] = AddressMember(record, f::kItemUrl, page);
  json["shop"] = ShopKey(source.site);
  json["productId"] = TextOrNull(outcome.productId);
  json["title"] = Member(record, f::kTitle);
  json["price"] = PriceJson(record, source.site);
  json["sales"] = Member(record, f::kSoldTotalCount);
  json["store"] = Json{
      {"id", Member(record, f::kShopId)},
      {"name", Member(record, f::kShopName)},
      {"address", AddressMember(record, f::kShopUrl, page)},
      {"age", Member(record, f::kShopAge)},
  };
  json["seller"] = Json{
      {"id", Member(record, f::kSellerId)},
      {"name", Member(record, f::kSellerNick)},
      {"address", nullptr},
  };
  SavedPaths saved;
  // Built before the variants because VariantsJson reads the paths FilesJson puts into saved;
  // stored only after the parameters, so "files" follows them in the output.
  Json files = FilesJson(outcome, saved);
  json["variants"] = VariantsJson(record, saved, page);
  json["parameters"] = ParametersJson(record);
  json["files"] = std::move(files);
  json["failedItems"] = FailedItemsJson(outcome);
  return json;
}

std::string RecordText(const Json& record) {
  // Two-space indent, non-ASCII text written as it is rather than escaped, and invalid UTF-8
  // replaced instead of throwing; the text ends with a newline.
  return record.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string WriteProductJson(const ProductJsonSource& source) {
  const std::string path = JoinPath(source.outcome.folder, kProductJsonName);
  // The written file's path, or empty text when the file could not be replaced.
  return ReplaceFileContent(path, RecordText(ProductJson(source))) ? path : std::string();
}

// Empty product id, title and page number become null; file and comments are stored as given.
Json CommentJson(const CommentJsonSource& source) {
  Json json;
  json["schemaVersion"] = kRecordSchemaVersion;
  json["capturedAt"] = Rfc3339Utc(source.capturedAt);
  json["pageAddress"] = source.pageAddress;
  json["shop"] = ShopKey(source.site);
  json["productId"] = TextOrNull(source.productId);
  json["title"] = TextOrNull(source.title);
  json["pageNo"] = TextOrNull(source.pageNo);
  json["file"] = source.file;
  json["comments"] = source.comments;
  return json;
}

}  // namespace trawlbox
