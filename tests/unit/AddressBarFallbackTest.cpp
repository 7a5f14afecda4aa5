#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/logic/AddressBarFallback.h"

namespace trawlbox {
namespace {

// name also becomes the generated test name, so it must be unique and made only of letters, digits
// and underscores.
struct FallbackCase {
  const char* name;
  std::string typed;
  std::string expected;
};

// Test names and failure reports show the case by its name.
void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class FallbackAddressTest : public testing::TestWithParam<FallbackCase> {};

TEST_P(FallbackAddressTest, GivesTheSecondTry) {
  EXPECT_EQ(FallbackAddress(GetParam().typed), GetParam().expected);
}

// The last argument names each instantiated test after its case, in place of the default index.
INSTANTIATE_TEST_SUITE_P(
    Cases, FallbackAddressTest,
    testing::Values(
        FallbackCase{"HostWithoutScheme", "item.taobao.com/item.htm?id=1",
                     "http://item.taobao.com/item.htm?id=1"},
        FallbackCase{"LoopbackWithPort", "127.0.0.1:8080/a", "http://127.0.0.1:8080/a"},
        FallbackCase{"WordWithoutDot", "taobao", "https://cn.bing.com/search?q=taobao"},
        FallbackCase{"DotAndSpaceIsSearched", "node.js tutorial",
                     "https://cn.bing.com/search?q=node.js+tutorial"},
        FallbackCase{"RunOfSpacesIsOnePlus", "a   b", "https://cn.bing.com/search?q=a+b"},
        FallbackCase{"LeadingAndTrailingSpaces", " a b ", "https://cn.bing.com/search?q=+a+b+"},
        FallbackCase{"QueryCharactersStayInTheQuery", "a&b?c#d+e f",
                     "https://cn.bing.com/search?q=a%26b%3Fc%23d%2Be+f"},
        FallbackCase{"UnreservedStayAsTyped", "A-z_0~9", "https://cn.bing.com/search?q=A-z_0~9"},
        FallbackCase{"ChineseIsEncodedByteByByte", "手机 壳",
                     "https://cn.bing.com/search?q=%E6%89%8B%E6%9C%BA+%E5%A3%B3"},
        FallbackCase{"PercentSignIsEncoded", "100%20off",
                     "https://cn.bing.com/search?q=100%2520off"},
        FallbackCase{"EmptyText", "", "https://cn.bing.com/search?q="}),
    [](const testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trawlbox
