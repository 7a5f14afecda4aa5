/*
 * Checks ResolveAddress, which turns a link read from a playlist into a full address against the
 * playlist's own address. Each case in a table gives a base, a reference and the exact expected
 * string, and one parameterized test runs them all. The cases cover links that replace the base's
 * scheme, host, path or only its query, dot segments, a base without a path, fragments, and a
 * carriage return left at a line's end.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "base/AddressResolution.h"

namespace trawlbox {
namespace {

// resolved is compared as an exact string, so case, slashes and a trailing "\r" all count.
struct ResolutionCase {
  const char* name;
  const char* base;
  const char* reference;
  const char* resolved;
};

// Test names and failure reports show the case by its name.
void PrintTo(const ResolutionCase& c, std::ostream* os) { *os << c.name; }

class AddressResolutionTest : public testing::TestWithParam<ResolutionCase> {};

// Passes the two C strings straight through; EXPECT_EQ then compares the returned address with the
// C string resolved by content.
TEST_P(AddressResolutionTest, ResolvesAsABrowserReadsALink) {
  const ResolutionCase& c = GetParam();
  EXPECT_EQ(ResolveAddress(c.base, c.reference), c.resolved);
}

// The folder of this base is /play/a/, and its query never takes part. For example,
// "seg-0.ts?auth_key=2" replaces only "main.m3u8?auth_key=1-0-0-x", giving
// .../play/a/seg-0.ts?auth_key=2. With "../../../../seg.ts", the first ".." leads to /play/ and
// the second to /, and the rest stay at the root, giving /seg.ts.
constexpr const char* kPlaylist = "https://v.example.com/play/a/main.m3u8?auth_key=1-0-0-x";

// The playlist's segment lines, then the examples of RFC 3986 (section 5.4) where they say
// something the playlists need.
const ResolutionCase kCases[] = {
    {"PlainNameIsInThePlaylistsFolder", kPlaylist, "seg-0.ts?auth_key=2",
     "https://v.example.com/play/a/seg-0.ts?auth_key=2"},
    {"FullAddressOnAnotherHostStaysAsItIs", kPlaylist, "http://cdn.example.net/x/seg.ts?k=3",
     "http://cdn.example.net/x/seg.ts?k=3"},
    {"SchemeRelativeKeepsTheScheme", kPlaylist, "//cdn.example.net/seg.ts",
     "https://cdn.example.net/seg.ts"},
    {"RootRelativeStartsAtTheHost", kPlaylist, "/root/seg.ts?auth_key=4",
     "https://v.example.com/root/seg.ts?auth_key=4"},
    {"DotSlashIsTheFolder", kPlaylist, "./seg.ts", "https://v.example.com/play/a/seg.ts"},
    {"DotDotIsTheParentFolder", kPlaylist, "../seg.ts?auth_key=5",
     "https://v.example.com/play/seg.ts?auth_key=5"},
    {"DotDotAboveTheRootStaysAtTheRoot", kPlaylist, "../../../../seg.ts",
     "https://v.example.com/seg.ts"},
    {"DotSegmentsInsideThePath", kPlaylist, "b/./c/../seg.ts",
     "https://v.example.com/play/a/b/seg.ts"},
    {"TheBaseQueryNeverNamesTheFolder", "https://v.example.com/p/m.m3u8?next=/other/x", "s.ts",
     "https://v.example.com/p/s.ts"},
    {"SlashesInTheLinesQueryStay", kPlaylist, "s.ts?path=../x/./y",
     "https://v.example.com/play/a/s.ts?path=../x/./y"},
    {"FullAddressLosesItsDotSegments", kPlaylist, "https://cdn.example.net/a/../b/./s.ts",
     "https://cdn.example.net/b/s.ts"},
    {"BaseWithPortKeepsIt", "http://127.0.0.1:8080/d/m.m3u8", "../s.ts",
     "http://127.0.0.1:8080/s.ts"},
    {"BaseWithoutPathReadsFromTheRoot", "https://v.example.com", "s.ts",
     "https://v.example.com/s.ts"},
    {"EmptyReferenceIsTheBaseWithoutFragment", "https://v.example.com/d/m.m3u8?q#f", "",
     "https://v.example.com/d/m.m3u8?q"},
    {"QueryOnlyKeepsTheBasePath", "https://v.example.com/d/m.m3u8?q", "?y",
     "https://v.example.com/d/m.m3u8?y"},
    {"FragmentIsKept", kPlaylist, "s.ts#t=1", "https://v.example.com/play/a/s.ts#t=1"},
    {"TrailingCarriageReturnStaysAtTheEnd", kPlaylist, "s.ts?auth_key=6\r",
     "https://v.example.com/play/a/s.ts?auth_key=6\r"},
    {"ColonAfterASlashIsNoScheme", kPlaylist, "a/b:c.ts", "https://v.example.com/play/a/a/b:c.ts"},
    {"Rfc3986G", "http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
    {"Rfc3986GSlash", "http://a/b/c/d;p?q", "g/", "http://a/b/c/g/"},
    {"Rfc3986Dot", "http://a/b/c/d;p?q", ".", "http://a/b/c/"},
    {"Rfc3986DotDot", "http://a/b/c/d;p?q", "..", "http://a/b/"},
    {"Rfc3986DotDotG", "http://a/b/c/d;p?q", "../../g", "http://a/g"},
    {"Rfc3986OtherScheme", "http://a/b/c/d;p?q", "g:h", "g:h"},
    {"Rfc3986SemicolonSegment", "http://a/b/c/d;p?q", ";x", "http://a/b/c/;x"},
    {"Rfc3986DotsInNames", "http://a/b/c/d;p?q", "g..", "http://a/b/c/g.."},
    {"Rfc3986DotDotInQuery", "http://a/b/c/d;p?q", "g?y/./x", "http://a/b/c/g?y/./x"},
};

// ValuesIn takes the array by its bounds, so a case added to kCases runs with no other change.
INSTANTIATE_TEST_SUITE_P(Cases, AddressResolutionTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ResolutionCase>& info) {
                           // The case's name becomes the test name, so each name in kCases must be
                           // unique and made only of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace trawlbox
