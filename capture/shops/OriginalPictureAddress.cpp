// The rules that turn a shown picture's address into its full-size original's.
#include "capture/shops/OriginalPictureAddress.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/AddressResolution.h"
#include "base/TextUnits.h"
#include "capture/shops/ShopRegistry.h"

namespace trawlbox {
namespace {

// The picture extensions a preview's name can follow.
constexpr std::array<std::string_view, 6> kExtensions = {"jpg", "jpeg", "png",
                                                         "gif", "webp", "bmp"};

// Empty text is not digits, so a label "img" with nothing after it, or an empty size such as "s_",
// fails the checks below.
bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// An address in three pieces: up to the path (scheme and host), the path, and the rest (query
// and fragment).
struct Pieces {
  std::string_view origin;
  std::string_view path;
  std::string_view rest;
};

Pieces Split(std::string_view address) {
  Pieces pieces;
  // The earlier of "?" and "#" starts the rest, and the min of two npos values is npos. So
  // "a/b.jpg#x?y" keeps "#x?y" whole as its rest.
  const std::size_t restAt = std::min(address.find('?'), address.find('#'));
  pieces.rest = restAt == std::string_view::npos ? std::string_view() : address.substr(restAt);
  address = address.substr(0, restAt);
  const std::size_t slashes = address.find("//");
  // Without "//" the whole address is path and the origin is empty. With it, the path starts at
  // the first "/" after the host, and a host followed by no "/" leaves the path empty.
  const std::size_t pathAt = slashes == std::string_view::npos ? 0 : address.find('/', slashes + 2);
  pieces.origin = address.substr(0, pathAt == std::string_view::npos ? address.size() : pathAt);
  pieces.path = pathAt == std::string_view::npos ? std::string_view() : address.substr(pathAt);
  return pieces;
}

// The query removed, a fragment kept.
std::string_view WithoutQueryPart(std::string_view rest) {
  // The rest starts with "?" or "#", and only the part from "#" on is kept: "?a=1#f" gives "#f",
  // and a bare query gives nothing.
  const std::size_t hash = rest.find('#');
  return hash == std::string_view::npos ? std::string_view() : rest.substr(hash);
}

std::string Join(std::string_view origin, std::string_view folder, std::string_view name,
                 std::string_view rest) {
  return std::string(origin) + std::string(folder) + std::string(name) + std::string(rest);
}

// The last segment of a path and what comes before it (ending in "/").
std::pair<std::string_view, std::string_view> FolderAndName(std::string_view path) {
  // A path with no "/" is all name, with an empty folder.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {std::string_view(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The length of `name` up to and including the first real extension that is followed by
// `next`, in any letter case; 0 when there is none.
std::size_t EndOfExtensionBefore(std::string_view name, char next) {
  const std::string lower = AsciiLower(name);
  std::size_t best = 0;
  for (std::string_view extension : kExtensions) {
    const std::string marker = "." + std::string(extension) + next;
    const std::size_t at = lower.find(marker);
    // The smallest end wins across extensions. For "a.png_b.jpg_" with "_", ".jpg_" ends at 11 and
    // ".png_" at 5, so 5 is kept. A best of 0 can mean "none yet" because any match ends at index
    // 4 or later.
    if (at != std::string::npos && (best == 0 || at + marker.size() - 1 < best)) {
      best = at + marker.size() - 1;
    }
  }
  return best;
}

// True when `name` ends with a real extension ("X.jpg").
bool EndsWithExtension(std::string_view name) {
  const std::string lower = AsciiLower(name);
  return std::any_of(kExtensions.begin(), kExtensions.end(), [&](std::string_view extension) {
    return lower.ends_with("." + std::string(extension));
  });
}

}  // namespace

namespace original_picture {

std::string Alicdn(std::string_view address) {
  const Pieces pieces = Split(address);
  auto [folder, name] = FolderAndName(pieces.path);
  std::string original(name);
  // The cut after an extension followed by "_" takes precedence; the size pattern below is tried
  // only when no extension is followed by "_".
  if (const std::size_t end = EndOfExtensionBefore(name, '_'); end != 0) {
    original = std::string(name.substr(0, end));  // "X.jpg_400x400q90.jpg"
  } else if (EndsWithExtension(name)) {
    // "X.200x200.jpg": a size between the name and the extension.
    const std::size_t dot = name.rfind('.');
    // For "X.200x200.jpg", dot is 9 and sizeDot is 1, so the size is "200x200" and the result is
    // "X.jpg". "X.jpg" finds no earlier dot and stays as it is. The check sizeDot < dot guards a
    // name whose only dot is its first character.
    const std::size_t sizeDot = name.rfind('.', dot == 0 ? 0 : dot - 1);
    if (sizeDot != std::string_view::npos && sizeDot < dot) {
      const std::string_view size = name.substr(sizeDot + 1, dot - sizeDot - 1);
      const std::size_t x = size.find('x');
      if (x != std::string_view::npos && IsDigits(size.substr(0, x)) &&
          IsDigits(size.substr(x + 1))) {
        original = std::string(name.substr(0, sizeDot)) + std::string(name.substr(dot));
      }
    }
  }
  // This rule drops the query and keeps a fragment; the Jd and Amazon rules keep the whole rest.
  return Join(pieces.origin, folder, original, WithoutQueryPart(pieces.rest));
}

std::string Jd(std::string_view address) {
  const std::string host = AddressHost(address);
  const std::string_view label = std::string_view(host).substr(0, host.find('.'));
  // Only "m.360buyimg.com" or "img<digits>.360buyimg.com" is rewritten; "img.360buyimg.com" and
  // every other host come back unchanged.
  const bool imageHost = label == "m" || (label.starts_with("img") && IsDigits(label.substr(3)));
  if (!imageHost || host != std::string(label) + ".360buyimg.com") return std::string(address);

  const Pieces pieces = Split(address);
  std::string path(pieces.path);
  constexpr std::string_view kOriginalFolder = "/imgzone/jfs/";
  // The watermark and babel folders become "/imgzone/jfs/" before the size check, and the "/n"
  // test below then leaves them alone.
  for (std::string_view folder : {"/popWaterMark/jfs/", "/babel/jfs/"}) {
    if (path.starts_with(folder)) path = std::string(kOriginalFolder) + path.substr(folder.size());
  }
  // "/n<digits>/" and an optional "s<W>x<H>_" before "jfs/".
  if (path.size() > 2 && path[0] == '/' && path[1] == 'n') {
    const std::size_t slash = path.find('/', 2);
    if (slash != std::string::npos && IsDigits(std::string_view(path).substr(2, slash - 2))) {
      std::string_view after = std::string_view(path).substr(slash + 1);
      // For "/n1/s450x450_jfs/a.jpg", the digits are "1" and the size "450x450" is skipped, so the
      // path becomes "/imgzone/jfs/a.jpg". A malformed size keeps its "s...", the "jfs/" test
      // fails, and the path stays.
      if (after.starts_with('s')) {
        const std::size_t underscore = after.find('_');
        const std::string_view size = underscore == std::string_view::npos
                                          ? std::string_view()
                                          : after.substr(1, underscore - 1);
        const std::size_t x = size.find('x');
        if (x != std::string_view::npos && IsDigits(size.substr(0, x)) &&
            IsDigits(size.substr(x + 1))) {
          after.remove_prefix(underscore + 1);
        }
      }
      if (after.starts_with("jfs/")) {
        path = std::string(kOriginalFolder) + std::string(after.substr(4));
      }
    }
  }
  auto [folder, name] = FolderAndName(path);
  std::string original(name);
  // Only a "!" right after a real extension starts a suffix to drop; "a!b.jpg" keeps its "!".
  if (const std::size_t bang = original.find('!');
      bang != std::string::npos && EndsWithExtension(std::string_view(original).substr(0, bang))) {
    original.erase(bang);  // "X.jpg!q70", "X.jpg!q70.dpg.webp"
  }
  // ".avif" is removed only when a real extension stays before it, so a plain "X.avif" is kept.
  if (AsciiLower(original).ends_with(".avif") &&
      EndsWithExtension(std::string_view(original).substr(0, original.size() - 5))) {
    original.erase(original.size() - 5);  // "X.jpg.avif"
  }
  return Join(pieces.origin, folder, original, pieces.rest);
}

std::string Amazon(std::string_view address) {
  const Pieces pieces = Split(address);
  auto [folder, name] = FolderAndName(pieces.path);
  const std::size_t dot = name.rfind('.');
  const std::size_t block = name.find("._");
  // For "X._AC_SL1500_.jpg", block is 1, dot is 13 and name[12] is "_", giving "X.jpg". A name
  // without "._", without a real extension, or whose block has no character inside or is not
  // closed by "_" just before the extension comes back unchanged.
  if (dot == std::string_view::npos || block == std::string_view::npos ||
      !EndsWithExtension(name) || dot < block + 3 || name[dot - 1] != '_') {
    return std::string(address);
  }
  return Join(pieces.origin, folder,
              std::string(name.substr(0, block)) + std::string(name.substr(dot)), pieces.rest);
}

std::string WithoutQuery(std::string_view address) {
  const Pieces pieces = Split(address);
  return Join(pieces.origin, pieces.path, "", WithoutQueryPart(pieces.rest));
}

}  // namespace original_picture

namespace {

// The rule of the image host the address is on; null when it is on none.
OriginalPictureRule RuleOf(std::string_view address) {
  // A host matches when it equals an image domain "d" or ends with ".d", so "sub.d" counts but
  // "xd" does not. The first shop and host in registry order decide.
  const std::string host = AddressHost(address);
  for (const Shop& shop : kShops) {
    for (const ImageHost& imageHost : shop.imageHosts) {
      if (host == imageHost.domain || host.ends_with("." + std::string(imageHost.domain))) {
        return imageHost.original;
      }
    }
  }
  return nullptr;
}

}  // namespace

std::string OriginalPictureAddress(std::string_view address) {
  const OriginalPictureRule rule = RuleOf(address);
  return rule != nullptr ? rule(address) : std::string(address);
}

bool IsOriginalPictureAddress(std::string_view address) {
  const OriginalPictureRule rule = RuleOf(address);
  // An address counts as an original when its host's rule leaves it unchanged; an address on no
  // known image host never does.
  return rule != nullptr && rule(address) == address;
}

// The original comes first and the shown address follows as the fallback. Without the option, or
// when the rule changes nothing, only the shown address is returned, so no address appears twice.
std::vector<std::string> PictureAddresses(const std::string& pageAddress, bool originals) {
  if (!originals) return {pageAddress};
  std::string original = OriginalPictureAddress(pageAddress);
  if (original == pageAddress) return {pageAddress};
  return {std::move(original), pageAddress};
}

}  // namespace trawlbox
