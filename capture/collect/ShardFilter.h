// One part of a page list split across several runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trawlbox {

// One part of a list split across several runs: the pages whose address falls to `index` of
// `count` parts (0 <= index < count).
struct Shard {
  std::uint64_t index = 0;
  std::uint64_t count = 1;
  bool operator==(const Shard&) const = default;
};

// The largest number of parts a list is split into.
inline constexpr std::uint64_t kMaxShardCount = 1000000;

// Reads "K/N" (whole numbers, 0 <= K < N <= kMaxShardCount); nothing for anything else.
std::optional<Shard> ParseShard(std::string_view text);

// The address as it decides the part: surrounding blanks removed, the scheme and the host in
// lower case, the default port (80 for http, 443 for https) and the fragment ("#...") left
// out, and "/" for an empty path. Path and query stay as they are (they name the product).
// Text that is no "scheme://host..." address is only trimmed.
std::string NormalisedAddress(std::string_view address);

// The 64-bit FNV-1a hash of the normalised address: the same on every machine and in every
// version of the program, whatever the list's order.
std::uint64_t AddressHash(std::string_view address);

// True when the address falls to this part.
bool InShard(std::string_view address, const Shard& shard);

// The addresses that fall to this part, in their order.
std::vector<std::string> KeepShard(const std::vector<std::string>& addresses, const Shard& shard);

}  // namespace trawlbox
