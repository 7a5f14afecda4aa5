// The archive of pages already captured, so that a run started again skips them.
#include "capture/collect/CollectArchive.h"

#include <utility>

#include "capture/shops/ShopRegistry.h"

namespace trawlbox {
namespace {

// A line whose first word is the key of a registry row is read as a product line.
bool IsShopWord(std::string_view word) {
  for (const Shop& shop : kShops) {
    if (shop.key == word) return true;
  }
  return false;
}

// Turns the id into one word with no spaces: "a b" becomes "a%20b", and "%" itself becomes "%25"
// so decoding stays unambiguous. An empty id becomes "-".
std::string EncodeId(std::string_view id) {
  if (id.empty()) return "-";
  std::string encoded;
  for (const char c : id) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f || c == '%') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0xf];
    } else {
      encoded += c;
    }
  }
  return encoded;
}

}  // namespace

std::optional<CollectArchive> CollectArchive::Open(const std::string& path, std::string& error,
                                                   AppendFile::WriteCall write) {
  std::string text;
  auto file = AppendFile::Open(path, error, &text, write);
  if (!file) {
    error = "archive: " + error;
    return std::nullopt;
  }
  // Each complete line of the text read at open fills the sets, so lookups need no further reads
  // of the file.
  CollectArchive archive(std::move(*file));
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) break;  // AppendFile gives whole lines only
    archive.ReadLine(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return archive;
}

void CollectArchive::ReadLine(std::string_view line) {
  // Lines written with CRLF endings match the same addresses as LF ones.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return;
  const std::size_t first = line.find(' ');
  if (first != std::string_view::npos && IsShopWord(line.substr(0, first))) {
    const std::size_t second = line.find(' ', first + 1);
    const std::string_view key = line.substr(0, second);
    // An id written as "-" is never added, so an unknown id never matches HasProduct.
    if (key.substr(first + 1) != "-") products_.emplace(key);
    if (second != std::string_view::npos) productAddresses_.emplace(line.substr(second + 1));
    return;
  }
  commentPages_.emplace(line);
}

std::string_view CollectArchive::ShopWord(ShopSite site) {
  const Shop* shop = FindShop(site);
  return shop != nullptr ? shop->key : "unsupported";
}

// Builds the same form that ReadLine keeps, so a lookup matches lines from earlier runs.
std::string CollectArchive::ProductKey(ShopSite site, std::string_view productId) {
  return std::string(ShopWord(site)) + " " + EncodeId(productId);
}

bool CollectArchive::HasProductAddress(std::string_view address) const {
  return productAddresses_.contains(address);
}

bool CollectArchive::HasProduct(ShopSite site, std::string_view productId) const {
  return !productId.empty() && products_.contains(ProductKey(site, productId));
}

bool CollectArchive::HasCommentPage(std::string_view address) const {
  return commentPages_.contains(address);
}

bool CollectArchive::AddProduct(ShopSite site, std::string_view productId,
                                std::string_view address) {
  const std::string key = ProductKey(site, productId);
  // The sets change only after the line was written, so memory never holds more than the file.
  if (!file_.AppendLine(key + " " + std::string(address))) return false;
  // An empty id is written as "-" but, as in ReadLine, is not added to the set of products.
  if (!productId.empty()) products_.insert(key);
  productAddresses_.emplace(address);
  return true;
}

bool CollectArchive::AddCommentPage(std::string_view address) {
  if (!file_.AppendLine(address)) return false;
  commentPages_.emplace(address);
  return true;
}

}  // namespace trawlbox
