// The JSON records of a capture (商品信息.json and the comment pages' files).
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "capture/CaptureOutcome.h"
#include "capture/ProductRecord.h"
#include "capture/shops/ShopSite.h"

namespace trawlbox {

// The JSON records a capture writes with "保存JSON" (--write-json): 商品信息.json in the
// product folder, and beside each comment page's text file a JSON file of the same name.
// Their keys are stable English names, described by schema/product-record.schema.json and
// schema/comment-page.schema.json; `schemaVersion` grows when a key changes meaning or goes.
inline constexpr const char* kProductJsonName = "商品信息.json";
inline constexpr int kRecordSchemaVersion = 1;
// The message of a record that could not be written.
inline constexpr const char* kProductJsonFailedText = "商品信息.json写入失败";

// An instant as RFC 3339 text in UTC, to the second ("2026-12-13T23:40:05Z"). Pure.
std::string Rfc3339Utc(std::chrono::system_clock::time_point time);

// An address the page gave, made whole: a scheme-relative one ("//host/x") takes https, a
// path from the root ("/x") takes the scheme and host of `pageAddress`; anything else stays as
// it is. Empty text stays empty. Pure.
std::string WholeAddress(std::string_view address, std::string_view pageAddress);

// One parameter line split at its first colon (full-width "：" or ":"): name and value with
// blanks trimmed. A line without a colon has no name.
struct ParameterPair {
  std::optional<std::string> name;
  std::string value;
};
ParameterPair SplitParameterLine(std::string_view line);

// What a product's record is made from: the page it was captured from, the shop, the product
// script's record and how the capture ended (folder, files saved, failed items).
struct ProductJsonSource {
  std::string pageAddress;
  ShopSite site = ShopSite::Unsupported;
  ProductRecord record;
  CaptureOutcome outcome;
  std::chrono::system_clock::time_point capturedAt;
};

// The product's record. Pure.
nlohmann::ordered_json ProductJson(const ProductJsonSource& source);

// Writes the record into the product folder (replacing an earlier one through a temporary
// file); the path written, or empty text when it could not be written. Any thread.
std::string WriteProductJson(const ProductJsonSource& source);

// The record of one comment page: `file` is the comment file's path in the product folder.
struct CommentJsonSource {
  std::string pageAddress;
  ShopSite site = ShopSite::Unsupported;
  std::string productId;
  std::string title;
  std::string pageNo;
  std::string file;
  std::vector<std::string> comments;
  std::chrono::system_clock::time_point capturedAt;
};
nlohmann::ordered_json CommentJson(const CommentJsonSource& source);

// The JSON text of a record as written: UTF-8 (text that is not valid UTF-8 gets U+FFFD),
// indented by two blanks, with a final line feed.
std::string RecordText(const nlohmann::ordered_json& record);

}  // namespace trawlbox
