// A product script's result: its members, and how it is judged usable.
#include "capture/ProductRecord.h"

#include "capture/FailureReport.h"

namespace trawlbox {

// Every accessor looks members up through this. A result whose top level is not an object (an
// array, null, a discarded parse) therefore reads as having no members at all.
const nlohmann::json* ProductRecord::Member(std::string_view member) const {
  if (!value_.is_object()) return nullptr;
  const auto it = value_.find(member);
  return it == value_.end() ? nullptr : &*it;
}

bool ProductRecord::HasText(std::string_view member) const {
  const nlohmann::json* value = Member(member);
  return value && value->is_string();
}

// A member of another JSON type, such as a number, gives empty text just as a missing one does.
// Use HasText to tell an empty string from absence.
std::string ProductRecord::Text(std::string_view member) const {
  return HasText(member) ? Member(member)->get<std::string>() : std::string();
}

bool ProductRecord::HasList(std::string_view member) const {
  const nlohmann::json* value = Member(member);
  return value && value->is_array();
}

std::vector<ListEntry> ProductRecord::List(std::string_view member) const {
  std::vector<ListEntry> entries;
  // A missing member, or one that is not an array, yields an empty vector rather than a vector of
  // empty entries.
  if (!HasList(member)) return entries;
  const nlohmann::json& list = *Member(member);
  entries.reserve(list.size());
  for (const nlohmann::json& entry : list) {
    // A non-string entry (null for a variant without a picture) keeps its place as an empty
    // entry; the worker decides what to do with it.
    entries.push_back(entry.is_string() ? ListEntry(entry.get<std::string>()) : std::nullopt);
  }
  return entries;
}

// Counts every entry, the non-string ones included, so it always equals List(member).size().
std::size_t ProductRecord::ListSize(std::string_view member) const {
  return HasList(member) ? Member(member)->size() : 0;
}

bool IsUsableScriptResult(std::string_view json) {
  // The empty text and the exact text "null" are refused before any parsing; every other text must
  // pass IsBoundedJson.
  if (json.empty() || json == "null") return false;
  return IsBoundedJson(json);
}

std::string NoProductDataMessage(std::string_view missing) {
  return "页面中没有商品数据（缺少 " + std::string(missing) + "），无法采集";
}

std::optional<std::string> NoProductDataIn(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto it = value.find(product_field::kNoProductData);
  if (it == value.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::string> NoProductDataInText(std::string_view json) {
  if (!IsUsableScriptResult(json)) return std::nullopt;
  // With exceptions off, text that fails to parse becomes a discarded value, which is not an
  // object, so the answer is nullopt.
  return NoProductDataIn(nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false));
}

std::optional<std::string> LoginWallIn(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto it = value.find(product_field::kLoginWall);
  if (it == value.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::string> LoginWallInText(std::string_view json) {
  if (!IsUsableScriptResult(json)) return std::nullopt;
  return LoginWallIn(nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false));
}

// The checks run in a fixed order: script error, unusable text, noProductData, then loginWall. A
// result carrying both keys is refused as having no product data, and loginWall stays false.
ParsedProduct ParseProductResult(const ScriptResult& result) {
  ParsedProduct parsed;
  if (result.errorCode != 0) {
    parsed.refusal =
        Message{FormatFailureText(kScriptFailedText, result.errorCode, result.errorDescription), "",
                MessageIcon::Error};
    return parsed;
  }
  if (!IsUsableScriptResult(result.json)) {
    parsed.refusal = Message{kResourceNotLoadedMessage, kHintTitle, MessageIcon::Warning};
    return parsed;
  }
  try {
    // This parse may still throw even after the usability check; the catch below turns the
    // library's message into an error refusal.
    nlohmann::json value = nlohmann::json::parse(result.json);
    if (const std::optional<std::string> missing = NoProductDataIn(value)) {
      parsed.refusal = Message{NoProductDataMessage(*missing), kHintTitle, MessageIcon::Warning};
      return parsed;
    }
    if (LoginWallIn(value)) {
      parsed.refusal = Message{kLoginWallPageMessage, kHintTitle, MessageIcon::Warning};
      parsed.loginWall = true;
      return parsed;
    }
    // The record is set only after every refusal test has passed, so `refusal` keeps its default
    // whenever `record` holds a value.
    parsed.record = ProductRecord(std::move(value));
  } catch (const nlohmann::json::exception& error) {
    parsed.refusal = Message{error.what(), kHintTitle, MessageIcon::Error};
  }
  return parsed;
}

}  // namespace trawlbox
