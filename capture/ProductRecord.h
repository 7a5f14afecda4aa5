// A product script's result: its members, and how it is judged usable.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/MessageBox.h"
#include "capture/pagedata/BoundedJson.h"
#include "capture/pagedata/ScriptResult.h"

namespace trawlbox {

// Member names of a product script's result.
namespace product_field {
inline constexpr std::string_view kItemId = "itemId";
inline constexpr std::string_view kTitle = "title";
inline constexpr std::string_view kItemUrl = "itemUrl";
inline constexpr std::string_view kPrice = "price";
inline constexpr std::string_view kSoldTotalCount = "soldTotalCount";
inline constexpr std::string_view kSellerId = "sellerId";
inline constexpr std::string_view kSellerNick = "sellerNick";
inline constexpr std::string_view kShopId = "shopId";
inline constexpr std::string_view kShopName = "shopName";
inline constexpr std::string_view kShopUrl = "shopUrl";
inline constexpr std::string_view kShopAge = "shopAge";
inline constexpr std::string_view kRet = "ret";
inline constexpr std::string_view kQrcodeImgUrl = "qrcodeImgUrl";
inline constexpr std::string_view kQrcodeImg = "qrcodeImg";
inline constexpr std::string_view kMainPics = "mainPics";
inline constexpr std::string_view kSkuPicThumbnails = "skuPicThumbnails";
inline constexpr std::string_view kSkuNames = "skuNames";
inline constexpr std::string_view kDetailPics = "detailPics";
inline constexpr std::string_view kDetailVideos = "detailVideos";
inline constexpr std::string_view kDescVideoSrc = "descVideoSrc";
inline constexpr std::string_view kDetailTexts = "detailTextes";
// Not a product: the script found no product data in the page at all, and this text names
// what it looked for (see NoProductDataIn).
inline constexpr std::string_view kNoProductData = "noProductData";
// Not a product: the page's own data say it shows the product only after a login; the text
// names what says so (see LoginWallIn).
inline constexpr std::string_view kLoginWall = "loginWall";
}  // namespace product_field

// One entry of a list member: the text, or nothing when the script put a non-string value
// there (a variant without a picture gives null). Entries keep their positions so that
// `skuNames` and `skuPicThumbnails` stay paired by index.
using ListEntry = std::optional<std::string>;

// The parsed result of a product script. A member is present only when the top-level value
// is an object, the member exists, and it has the expected JSON type (string, or array for
// lists); any other type reads exactly like a missing member. Immutable after parsing;
// copies are independent, so the worker thread may own one.
class ProductRecord {
 public:
  ProductRecord() = default;
  explicit ProductRecord(nlohmann::json value) : value_(std::move(value)) {}

  bool HasText(std::string_view member) const;
  // The member's text (UTF-8) when present as a string, else empty text.
  std::string Text(std::string_view member) const;

  bool HasList(std::string_view member) const;
  // The member's entries when present as an array, else an empty list.
  std::vector<ListEntry> List(std::string_view member) const;
  // Number of entries of the member when present as an array, else 0.
  std::size_t ListSize(std::string_view member) const;

  const nlohmann::json& Json() const { return value_; }

 private:
  const nlohmann::json* Member(std::string_view member) const;
  nlohmann::json value_;
};

// Either a record or the message that refuses the capture.
struct ParsedProduct {
  std::optional<ProductRecord> record;
  Message refusal;  // meaningful only when `record` is empty
  // The refusal is a page that shows its product only after a login (LoginWallIn).
  bool loginWall = false;
};

inline constexpr const char* kResourceNotLoadedMessage = "该网站资源未加载完全或者暂不支持该网站！";

// The refusal of a page without product data, naming what the script looked for.
std::string NoProductDataMessage(std::string_view missing);

// A product script that finds the page without any product data answers
// {"noProductData": "<what it looked for>"} instead of a product, and the capture is refused at
// once with that name. A script answers so only for what the page itself carries (its own
// globals and elements, there once the page has loaded), never for data that may still be on
// its way (a data answer not seen yet): then it answers null, and an unattended run waits.
// The name when the result (its parsed value, or its JSON text) is such an answer.
std::optional<std::string> NoProductDataIn(const nlohmann::json& value);
std::optional<std::string> NoProductDataInText(std::string_view json);

// What a person at the window is told about a page that shows its product only after a
// login.
inline constexpr const char* kLoginWallPageMessage =
    "该页面需要登录后才显示商品信息：请先在本窗口中登录，登录后再点击采集";

// A product script whose page says in its own data that it shows the product only after a
// login (the shop's login wall, at the product page's own address) answers
// {"loginWall": "<what says so>"}. The capture is refused with kLoginWallPageMessage, and an
// unattended run waits for a person there as at the shops' login pages.
std::optional<std::string> LoginWallIn(const nlohmann::json& value);
std::optional<std::string> LoginWallInText(std::string_view json);

// True when the text is usable as a script result: not "null", not empty, one valid JSON
// value with nothing but white space after it, nested at most `kMaxJsonNesting` levels.
bool IsUsableScriptResult(std::string_view json);

// Judges and parses a product script's result. Pure; called on the UI thread.
ParsedProduct ParseProductResult(const ScriptResult& result);

}  // namespace trawlbox
