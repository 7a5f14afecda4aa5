/*
 * Checks the rules that turn a shop's resized or re-encoded picture address into the address of
 * the full-size original. Each original_picture rule maps one address to another and is tested
 * alone through a table. OriginalPictureAddress is then tested on choosing a rule by the address's
 * host and leaving unknown hosts alone. PictureAddresses is tested on listing the original first,
 * then the page's own address when asked and different.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "capture/shops/OriginalPictureAddress.h"

namespace trawlbox {
namespace {

struct OriginalCase {
  const char* name;
  // The rule under test: one of the original_picture functions, which takes the address as a
  // string_view.
  std::string (*rule)(std::string_view);
  const char* address;
  // The expected result. Several rows expect the input itself, which fixes that a rule leaves an
  // address it does not recognise unchanged.
  const char* original;
};

// Test names and failure reports show the case by its name.
void PrintTo(const OriginalCase& c, std::ostream* os) { *os << c.name; }

class OriginalPictureRuleTest : public testing::TestWithParam<OriginalCase> {};

TEST_P(OriginalPictureRuleTest, GivesTheOriginal) {
  const OriginalCase& c = GetParam();
  EXPECT_EQ(c.rule(c.address), c.original);
}

namespace op = original_picture;

// Alicdn drops each _WxH, qN and _.format suffix after the first image extension, so
// X.png_360x360q90.jpg_.webp becomes X.png; it also drops a .200x200 before the extension and the
// query. Jd turns a size folder such as n1 or n9/s40x40_, and the popWaterMark and babel folders,
// into imgzone and cuts suffixes after the extension; other hosts or folders keep their path.
// Amazon removes a non-empty ._..._ block before the extension. WithoutQuery cuts at the question
// mark.
const OriginalCase kCases[] = {
    // alicdn.com and aliexpress-media.com
    {"AlicdnSize", op::Alicdn, "https://img.alicdn.com/imgextra/i1/2/O1CN01a_!!2.jpg_400x400.jpg",
     "https://img.alicdn.com/imgextra/i1/2/O1CN01a_!!2.jpg"},
    {"AlicdnSizeAndQuality", op::Alicdn, "https://gw.alicdn.com/bao/X.jpg_400x400q90.jpg",
     "https://gw.alicdn.com/bao/X.jpg"},
    {"AlicdnQuality", op::Alicdn, "//img.alicdn.com/X.jpg_q50.jpg", "//img.alicdn.com/X.jpg"},
    {"AlicdnFormat", op::Alicdn, "https://img.alicdn.com/X.jpg_.webp",
     "https://img.alicdn.com/X.jpg"},
    {"AlicdnSeveralSuffixes", op::Alicdn, "https://img.alicdn.com/X.png_360x360q90.jpg_.webp",
     "https://img.alicdn.com/X.png"},
    {"AlicdnSizeBeforeTheExtension", op::Alicdn, "https://cbu01.alicdn.com/img/ibank/X.200x200.jpg",
     "https://cbu01.alicdn.com/img/ibank/X.jpg"},
    {"AlicdnQueryGoes", op::Alicdn, "https://ae01.alicdn.com/kf/X.jpg_640x640.jpg?x=1&y=2",
     "https://ae01.alicdn.com/kf/X.jpg"},
    {"AlicdnUpperCaseExtension", op::Alicdn, "https://ae01.alicdn.com/kf/X.JPG_220x220.JPG",
     "https://ae01.alicdn.com/kf/X.JPG"},
    {"AlicdnOriginalStays", op::Alicdn, "https://img.alicdn.com/imgextra/X.jpg",
     "https://img.alicdn.com/imgextra/X.jpg"},
    {"AlicdnDotsInANameStay", op::Alicdn, "https://img.alicdn.com/a.b.jpg",
     "https://img.alicdn.com/a.b.jpg"},
    {"AliexpressMedia", op::Alicdn,
     "https://ae-pic-a1.aliexpress-media.com/kf/S1.jpg_220x220q75.jpg_.avif",
     "https://ae-pic-a1.aliexpress-media.com/kf/S1.jpg"},
    // 360buyimg.com
    {"JdSizeFolder", op::Jd, "https://img14.360buyimg.com/n1/jfs/t1/123/X.jpg",
     "https://img14.360buyimg.com/imgzone/jfs/t1/123/X.jpg"},
    {"JdSizeFolderWithBox", op::Jd, "//img13.360buyimg.com/n9/s40x40_jfs/t1/X.jpg",
     "//img13.360buyimg.com/imgzone/jfs/t1/X.jpg"},
    {"JdWatermark", op::Jd, "https://img10.360buyimg.com/popWaterMark/jfs/t1/X.png",
     "https://img10.360buyimg.com/imgzone/jfs/t1/X.png"},
    {"JdBabel", op::Jd, "https://m.360buyimg.com/babel/jfs/t1/X.jpg",
     "https://m.360buyimg.com/imgzone/jfs/t1/X.jpg"},
    {"JdQualitySuffix", op::Jd, "https://img12.360buyimg.com/n0/jfs/t1/X.jpg!q70.dpg.webp",
     "https://img12.360buyimg.com/imgzone/jfs/t1/X.jpg"},
    {"JdAvif", op::Jd, "https://img12.360buyimg.com/n5/jfs/t1/X.jpg.avif",
     "https://img12.360buyimg.com/imgzone/jfs/t1/X.jpg"},
    {"JdOtherFolderKeepsItsPath", op::Jd, "https://img30.360buyimg.com/sku/jfs/t1/X.jpg!q70",
     "https://img30.360buyimg.com/sku/jfs/t1/X.jpg"},
    {"JdOriginalStays", op::Jd, "https://img14.360buyimg.com/imgzone/jfs/t1/X.jpg",
     "https://img14.360buyimg.com/imgzone/jfs/t1/X.jpg"},
    {"JdOtherHostStays", op::Jd, "https://static.360buyimg.com/n1/jfs/t1/X.jpg!q70",
     "https://static.360buyimg.com/n1/jfs/t1/X.jpg!q70"},
    {"JdNotASizeFolder", op::Jd, "https://img14.360buyimg.com/nx/jfs/X.jpg",
     "https://img14.360buyimg.com/nx/jfs/X.jpg"},
    // media-amazon.com, images-amazon.com, ssl-images-amazon.com
    {"AmazonDirectives", op::Amazon, "https://m.media-amazon.com/images/I/71abc+d._AC_SX679_.jpg",
     "https://m.media-amazon.com/images/I/71abc+d.jpg"},
    {"AmazonSize", op::Amazon, "https://images-na.ssl-images-amazon.com/images/I/X._SL1500_.jpg",
     "https://images-na.ssl-images-amazon.com/images/I/X.jpg"},
    {"AmazonSeveralDirectives", op::Amazon,
     "https://images-amazon.com/images/I/X._AC_UL320_SR320,320_.jpg",
     "https://images-amazon.com/images/I/X.jpg"},
    {"AmazonOriginalStays", op::Amazon, "https://m.media-amazon.com/images/I/X.jpg",
     "https://m.media-amazon.com/images/I/X.jpg"},
    {"AmazonEmptyBlockStays", op::Amazon, "https://m.media-amazon.com/images/I/X._.jpg",
     "https://m.media-amazon.com/images/I/X._.jpg"},
    // pddpic.com and geilicdn.com
    {"PddImageView", op::WithoutQuery,
     "https://img.pddpic.com/goods/X.jpeg?imageView2/2/w/1300/q/80/format/webp",
     "https://img.pddpic.com/goods/X.jpeg"},
    {"PddImageMogr", op::WithoutQuery, "https://img.pddpic.com/X.jpg?imageMogr2/thumbnail/400x",
     "https://img.pddpic.com/X.jpg"},
    {"WeidianSize", op::WithoutQuery, "https://si.geilicdn.com/wd/X.jpg?w=750&h=750",
     "https://si.geilicdn.com/wd/X.jpg"},
    {"WithoutQueryOriginalStays", op::WithoutQuery, "https://si.geilicdn.com/wd/X.jpg",
     "https://si.geilicdn.com/wd/X.jpg"},
};

// Each row's name becomes its test's name, so names must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, OriginalPictureRuleTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OriginalCase>& info) {
                           return std::string(info.param.name);
                         });

// Cases for choosing a rule by host; original is the expected output of OriginalPictureAddress.
struct HostCase {
  const char* name;
  const char* address;
  const char* original;
};

// Test names and failure reports show the case by its name.
void PrintTo(const HostCase& c, std::ostream* os) { *os << c.name; }

class OriginalPictureAddressTest : public testing::TestWithParam<HostCase> {};

TEST_P(OriginalPictureAddressTest, ChoosesTheRuleByImageHost) {
  EXPECT_EQ(OriginalPictureAddress(GetParam().address), GetParam().original);
}

// The host is read only from the authority. Upper case and a port do not stop a match, and
// alicdn.com itself matches as well as its subdomains. notalicdn.com, a host name in the path, a
// user part before @ and text with no host all come back unchanged.
const HostCase kHostCases[] = {
    {"Alicdn", "https://img.alicdn.com/X.jpg_400x400.jpg", "https://img.alicdn.com/X.jpg"},
    {"AlicdnItself", "https://alicdn.com/X.jpg_400x400.jpg", "https://alicdn.com/X.jpg"},
    {"HostInUpperCaseWithPort", "https://IMG.ALICDN.COM:443/X.jpg_q50.jpg",
     "https://IMG.ALICDN.COM:443/X.jpg"},
    {"AliexpressMedia", "https://ae01.aliexpress-media.com/kf/X.jpg_.webp",
     "https://ae01.aliexpress-media.com/kf/X.jpg"},
    {"Jd", "https://img14.360buyimg.com/n1/jfs/X.jpg",
     "https://img14.360buyimg.com/imgzone/jfs/X.jpg"},
    {"MediaAmazon", "https://m.media-amazon.com/images/I/X._SL500_.jpg",
     "https://m.media-amazon.com/images/I/X.jpg"},
    {"ImagesAmazon", "https://ecx.images-amazon.com/images/I/X._SL500_.jpg",
     "https://ecx.images-amazon.com/images/I/X.jpg"},
    {"SslImagesAmazon", "https://images-na.ssl-images-amazon.com/images/I/X._SL500_.jpg",
     "https://images-na.ssl-images-amazon.com/images/I/X.jpg"},
    {"Pddpic", "https://img.pddpic.com/X.jpg?imageView2/2", "https://img.pddpic.com/X.jpg"},
    {"Geilicdn", "https://si.geilicdn.com/X.jpg?w=1&h=1", "https://si.geilicdn.com/X.jpg"},
    {"OtherHostUnchanged", "https://img.example.com/X.jpg_400x400.jpg?w=1",
     "https://img.example.com/X.jpg_400x400.jpg?w=1"},
    {"LookalikeHostUnchanged", "https://notalicdn.com/X.jpg_400x400.jpg",
     "https://notalicdn.com/X.jpg_400x400.jpg"},
    {"HostOnlyInThePathUnchanged", "https://img.example.com/img.alicdn.com/X.jpg_q50.jpg",
     "https://img.example.com/img.alicdn.com/X.jpg_q50.jpg"},
    {"UserPartIsNoHost", "https://img.alicdn.com@img.example.com/X.jpg_q50.jpg",
     "https://img.alicdn.com@img.example.com/X.jpg_q50.jpg"},
    {"NoHost", "X.jpg_400x400.jpg", "X.jpg_400x400.jpg"},
};

INSTANTIATE_TEST_SUITE_P(Hosts, OriginalPictureAddressTest, testing::ValuesIn(kHostCases),
                         [](const testing::TestParamInfo<HostCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(PictureAddresses, OriginalFirstThenThePagesAddressOnlyWhenAskedAndDifferent) {
  // The size suffix makes this preview differ from its original, X.jpg.
  const std::string preview = "https://img.alicdn.com/X.jpg_400x400.jpg";
  // With true, the original comes first and the preview follows, since the two differ.
  EXPECT_EQ(PictureAddresses(preview, true),
            (std::vector<std::string>{"https://img.alicdn.com/X.jpg", preview}));
  // With false, only the page's address is listed.
  EXPECT_EQ(PictureAddresses(preview, false), (std::vector<std::string>{preview}));
  // An address that is already the original appears once, not twice.
  EXPECT_EQ(PictureAddresses("https://img.alicdn.com/X.jpg", true),
            (std::vector<std::string>{"https://img.alicdn.com/X.jpg"}));
  // A host with no rule gives an original equal to the page's address, so again there is one
  // entry.
  EXPECT_EQ(PictureAddresses("https://img.example.com/a.jpg", true),
            (std::vector<std::string>{"https://img.example.com/a.jpg"}));
}

}  // namespace
}  // namespace trawlbox
