// The rules that turn a shown picture's address into its full-size original's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trawlbox {

// The full-size originals of the pictures a page shows. A shop's page names a preview of each
// picture (a size, quality or format made by the image host); the image host serves the
// original under an address that a fixed rule makes from the preview's. The shops' rows name
// their image hosts and the rule of each; each rule is a pure function from an address on that host
// to its original's address (the address unchanged when it names no preview the rule knows).
namespace original_picture {

// alicdn.com and aliexpress-media.com (Taobao, Tmall, 1688, AliExpress, Alibaba): a size,
// quality or format suffix after the real extension goes ("X.jpg_400x400q90.jpg",
// "X.jpg_.webp" and "X.200x200.jpg" become "X.jpg"), and so does the query.
std::string Alicdn(std::string_view address);
// 360buyimg.com, hosts img<digits> and m (JD): "/n<digits>/[s<W>x<H>_]jfs/",
// "/popWaterMark/jfs/" and "/babel/jfs/" become "/imgzone/jfs/"; a "!q70"-style suffix and an
// ".avif" after the real extension go. Other hosts of the domain keep their address.
std::string Jd(std::string_view address);
// media-amazon.com, images-amazon.com, ssl-images-amazon.com (Amazon): the directive block
// before the extension goes ("X._AC_SX679_.jpg" becomes "X.jpg").
std::string Amazon(std::string_view address);
// pddpic.com (Pinduoduo) and geilicdn.com (Weidian): the query ("?imageView2/...",
// "?imageMogr2/...", "?w=...&h=...") goes.
std::string WithoutQuery(std::string_view address);

}  // namespace original_picture

// A rule: the original's address for an address on its image host. The shops' rows
// (capture/shops/ShopRegistry.h) give each of their image hosts its rule.
using OriginalPictureRule = std::string (*)(std::string_view address);

// The original picture's address for a picture address: the rule of its image host (the
// first shop row naming a domain the host is or lies below), or the address unchanged when no
// image host's rule applies. Pure.
std::string OriginalPictureAddress(std::string_view address);

// True when an image host's rule applies to the address and it names the full-size original
// already (the rule leaves it unchanged). Pure.
bool IsOriginalPictureAddress(std::string_view address);

// The addresses to try, in order, for a picture the page names at `pageAddress`: with
// `originals`, the original first and then the page's own address (only the page's address
// when the two are the same); without, the page's address alone. Pure.
std::vector<std::string> PictureAddresses(const std::string& pageAddress, bool originals);

}  // namespace trawlbox
