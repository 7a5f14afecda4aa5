/*
 * Checks the sharding helpers: KeepShard keeps the addresses whose hash falls in part k of n,
 * AddressHash is the FNV-1a hash of an address after normalising, NormalisedAddress gives that
 * form, and ParseShard reads a "k/n" argument. The part depends only on an address's own text, so
 * the first test expects the same page in the same part however the list is ordered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <set>

#include "capture/collect/ShardFilter.h"

namespace trawlbox {
namespace {

// Builds 80 addresses from two shops, 40 each, which is enough for each of three parts to get some
// pages.
std::vector<std::string> SomeList() {
  std::vector<std::string> list;
  for (int i = 0; i < 40; ++i) {
    list.push_back("https://item.taobao.com/item.htm?id=" + std::to_string(680000000 + i * 7));
    list.push_back("https://mobile.yangkeduo.com/goods.html?goods_id=" + std::to_string(i));
  }
  return list;
}

TEST(ShardFilterTest, ThreePartsAreDisjointCoverTheListAndIgnoreItsOrder) {
  const std::vector<std::string> list = SomeList();
  std::vector<std::string> shuffled = list;
  // The fixed seed makes the shuffle, and so any failure, the same on every run; the reverse moves
  // the order further from the list's own.
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  std::reverse(shuffled.begin(), shuffled.end());

  std::multiset<std::string> together;
  for (std::uint64_t k = 0; k < 3; ++k) {
    const std::vector<std::string> part = KeepShard(list, {k, 3});
    EXPECT_FALSE(part.empty()) << "part " << k << " of a list of " << list.size();
    together.insert(part.begin(), part.end());
    const std::vector<std::string> fromShuffled = KeepShard(shuffled, {k, 3});
    EXPECT_EQ(std::set<std::string>(part.begin(), part.end()),
              std::set<std::string>(fromShuffled.begin(), fromShuffled.end()))
        << "part " << k << " depends on the list's order";
  }
  // A multiset, not a set: a page kept by two parts would appear twice and fail the comparison.
  EXPECT_EQ(together, std::multiset<std::string>(list.begin(), list.end()))
      << "each page in exactly one part";
}

TEST(ShardFilterTest, TheHashIsFnv1aOfTheNormalisedAddress) {
  // Fixed values: the parts must stay the same on every machine and in later versions.
  EXPECT_EQ(AddressHash(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(AddressHash("a"), 0xaf63dc4c8601ec8cull);
  // The second address differs only in what normalising removes: the blanks, the case of the
  // scheme and host, the default https port and the fragment.
  EXPECT_EQ(AddressHash("https://item.jd.com/1.html"),
            AddressHash("  HTTPS://Item.JD.com:443/1.html#comments\n"));
}

struct NormalCase {
  const char* name;
  const char* address;
  const char* normalised;
};

// Only the scheme and host are lowered: the path and query keep their case, an address without a
// path gets "/", and text that is no address comes back as it was.
const NormalCase kNormalCases[] = {
    {"unchanged", "https://item.jd.com/1.html", "https://item.jd.com/1.html"},
    {"scheme_and_host_lowered", "HTTPS://ITEM.JD.COM/A.html", "https://item.jd.com/A.html"},
    {"blanks_trimmed", " \thttps://a.com/x \r\n", "https://a.com/x"},
    {"fragment_dropped", "https://a.com/x?id=1#reviews", "https://a.com/x?id=1"},
    {"https_default_port", "https://a.com:443/x", "https://a.com/x"},
    {"http_default_port", "http://a.com:80/x", "http://a.com/x"},
    {"other_port_kept", "https://a.com:8443/x", "https://a.com:8443/x"},
    {"empty_path", "https://a.com", "https://a.com/"},
    {"query_without_path", "https://a.com?id=1", "https://a.com/?id=1"},
    {"query_kept_as_is", "https://a.com/x?ID=1&b=2", "https://a.com/x?ID=1&b=2"},
    {"no_address", "not an address", "not an address"},
};

// Test names and failure reports show the case by its name.
void PrintTo(const NormalCase& c, std::ostream* os) { *os << c.name; }

class NormalisedAddressTest : public ::testing::TestWithParam<NormalCase> {};

TEST_P(NormalisedAddressTest, Normalises) {
  EXPECT_EQ(NormalisedAddress(GetParam().address), GetParam().normalised);
}

INSTANTIATE_TEST_SUITE_P(Addresses, NormalisedAddressTest, ::testing::ValuesIn(kNormalCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShardFilterTest, ParsesOnlyAPartOfAWhole) {
  EXPECT_EQ(ParseShard("0/3"), (Shard{0, 3}));
  EXPECT_EQ(ParseShard("2/3"), (Shard{2, 3}));
  EXPECT_EQ(ParseShard("0/1"), (Shard{0, 1}));
  // Rejected: a part not below the whole, a zero whole, missing or non-numeric halves, signs,
  // blanks on either side, decimals, a doubled slash and a whole as large as 1000001.
  for (const char* bad : {"3/3", "4/3", "0/0", "1/0", "", "/", "1", "a/3", "1/b", "-1/3", "1/-3",
                          " 1/3", "1/3 ", "1.5/3", "1//3", "0/1000001"}) {
    EXPECT_FALSE(ParseShard(bad)) << bad;
  }
}

}  // namespace
}  // namespace trawlbox
