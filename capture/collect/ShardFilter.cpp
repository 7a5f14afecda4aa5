// One part of a page list split across several runs.
#include "capture/collect/ShardFilter.h"

#include <charconv>

#include "base/TextUnits.h"

namespace trawlbox {
namespace {

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  // A text of blanks only gives an empty view.
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::optional<std::uint64_t> WholeNumber(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty()) return std::nullopt;
  // from_chars refuses a sign or a leading blank, and a value over 64 bits fails with
  // result_out_of_range. The pointer check below refuses trailing text such as "3x".
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Shard> ParseShard(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto index = WholeNumber(text.substr(0, slash));
  const auto count = WholeNumber(text.substr(slash + 1));
  // "2/4" gives index 2 of 4. "4/4", "1/0" and any count above the maximum are refused.
  if (!index || !count || *count == 0 || *count > kMaxShardCount || *index >= *count) {
    return std::nullopt;
  }
  return Shard{*index, *count};
}

std::string NormalisedAddress(std::string_view address) {
  address = Trimmed(address);
  const std::size_t schemeEnd = address.find("://");
  // Text with no "://", or one at the very start, has no scheme to normalise and is only trimmed.
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return std::string(address);
  const std::string scheme = AsciiLower(address.substr(0, schemeEnd));
  std::string_view rest = address.substr(schemeEnd + 3);
  // The fragment is cut before the path is looked for, so a "#" can never be taken as part of the
  // host or path.
  rest = rest.substr(0, rest.find('#'));
  const std::size_t pathStart = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, pathStart);
  const std::string_view pathAndQuery =
      pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
  // The port follows the last colon after any "user@" and outside an IPv6 "[...]".
  const std::size_t at = authority.rfind('@');
  const std::size_t hostStart = at == std::string_view::npos ? 0 : at + 1;
  const std::size_t colon = authority.rfind(':');
  const std::size_t bracket = authority.rfind(']');
  if (colon != std::string_view::npos && colon >= hostStart &&
      (bracket == std::string_view::npos || colon > bracket)) {
    const std::string_view port = authority.substr(colon + 1);
    if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443") ||
        port.empty()) {
      authority = authority.substr(0, colon);
    }
  }
  // Any "user@" part is kept as written, and only the host after it is lower-cased.
  std::string normalised = scheme + "://" + std::string(authority.substr(0, hostStart)) +
                           AsciiLower(authority.substr(hostStart));
  if (pathAndQuery.empty() || pathAndQuery.front() == '?') normalised += '/';
  normalised += pathAndQuery;
  return normalised;
}

std::uint64_t AddressHash(std::string_view address) {
  // Each byte is taken as unsigned char and the multiplication wraps modulo 2^64, so the hash does
  // not depend on the platform's char signedness.
  std::uint64_t hash = 14695981039346656037ull;  // the FNV-1a 64-bit offset basis
  for (const char c : NormalisedAddress(address)) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;  // the FNV 64-bit prime
  }
  return hash;
}

bool InShard(std::string_view address, const Shard& shard) {
  // A count of 0 gives false instead of a division by zero.
  return shard.count > 0 && AddressHash(address) % shard.count == shard.index;
}

std::vector<std::string> KeepShard(const std::vector<std::string>& addresses, const Shard& shard) {
  std::vector<std::string> kept;
  for (const std::string& address : addresses) {
    // Addresses keep their list order, and duplicates are each kept, since they hash alike.
    if (InShard(address, shard)) kept.push_back(address);
  }
  return kept;
}

}  // namespace trawlbox
