/*
 * Checks IsLinkForTheDesktop against a table of addresses, running one parameterised test per row,
 * with each test named after its row. Only the mail, telephone and shop-app schemes expect true.
 * Web, in-page, file and the program's own trawlbox addresses, and text with no valid scheme,
 * expect false.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/logic/LinkScheme.h"

namespace trawlbox {
namespace {

struct LinkCase {
  const char* name;
  const char* uri;
  // The value IsLinkForTheDesktop must return for uri.
  bool forTheDesktop;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class LinkKinds : public testing::TestWithParam<LinkCase> {};

TEST_P(LinkKinds, TheViewKeepsTheWebsLinksAndLeavesTheRestToTheDesktop) {
  EXPECT_EQ(IsLinkForTheDesktop(GetParam().uri), GetParam().forTheDesktop);
}

// Row names become test names, so each must be distinct and a valid test name. HttpInCapitals
// shows that scheme matching ignores case, and ShopAppWithDots that a scheme may contain dots.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkKinds,
    testing::Values(LinkCase{"Https", "https://item.taobao.com/item.htm?id=1", false},
                    LinkCase{"HttpInCapitals", "HTTP://example.com/", false},
                    LinkCase{"About", "about:blank", false},
                    LinkCase{"Data", "data:text/html,<p>x</p>", false},
                    LinkCase{"Blob", "blob:https://example.com/1234", false},
                    LinkCase{"Javascript", "javascript:void(0)", false},
                    LinkCase{"File", "file:///tmp/page.html", false},
                    LinkCase{"ProgramPages", "trawlbox://app/AppStartPage.html", false},
                    LinkCase{"Mail", "mailto:shop@example.com", true},
                    LinkCase{"Telephone", "tel:+861234567", true},
                    LinkCase{"ShopApp", "taobao://item.taobao.com/item.htm?id=1", true},
                    LinkCase{"ShopAppWithDots", "openapp.jdmobile://virtual?params=1", true},
                    LinkCase{"NoScheme", "item.htm?id=1", false},
                    LinkCase{"EmptyScheme", ":x", false}, LinkCase{"NotAScheme", "a b:c", false},
                    LinkCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trawlbox
