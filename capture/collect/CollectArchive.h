// The archive of pages already captured, so that a run started again skips them.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "capture/collect/AppendFile.h"
#include "capture/shops/ShopSite.h"

namespace trawlbox {

// The archive of unattended runs: a text file with one line per page that was captured
// completely, so that a run started again with the same list skips what is already done.
//
//   product pages:  "<shop> <product id> <address>"   e.g. "taobao 680123456789 https://..."
//   comment pages:  "<address>"
//
// The shop is the key of its row in the shop registry; bytes of the product id that are white
// space, control characters or "%" are percent-encoded, and an unknown id is written as "-".
// Lines are added as AppendFile adds them (whole or not at all, flushed to the disk); a last
// line without its line feed is cut off when the archive is opened.
//
// Main thread only.
class CollectArchive {
 public:
  // Reads the archive (a missing file is an empty archive, created now) and keeps it open
  // for appending. Nothing when it cannot be read or created; `error` then says why. `write`
  // is the file's write call (AppendFile::WriteCall; tests give a failing one).
  static std::optional<CollectArchive> Open(const std::string& path, std::string& error,
                                            AppendFile::WriteCall write = nullptr);

  const std::string& Path() const { return file_.Path(); }

  // Whether a product page of this address, or this shop's product id, is in the archive.
  bool HasProductAddress(std::string_view address) const;
  bool HasProduct(ShopSite site, std::string_view productId) const;
  bool HasCommentPage(std::string_view address) const;

  // Appends one line; false when it could not be written completely.
  bool AddProduct(ShopSite site, std::string_view productId, std::string_view address);
  bool AddCommentPage(std::string_view address);

  // The archive's word for a shop ("taobao", ...; "unsupported" for none).
  static std::string_view ShopWord(ShopSite site);
  // "<shop> <encoded id>": how a product is named in lines.
  static std::string ProductKey(ShopSite site, std::string_view productId);

 private:
  explicit CollectArchive(AppendFile file) : file_(std::move(file)) {}
  void ReadLine(std::string_view line);

  AppendFile file_;
  std::set<std::string, std::less<>> productAddresses_;
  std::set<std::string, std::less<>> products_;  // ProductKey
  std::set<std::string, std::less<>> commentPages_;
};

}  // namespace trawlbox
