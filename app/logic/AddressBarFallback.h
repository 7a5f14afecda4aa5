#pragma once

#include <string>
#include <string_view>

namespace trawlbox {

// Where the address bar sends a text the browser refused as an address: searches go to this
// host's "/search" page with the text as the value of "q".
inline constexpr std::string_view kSearchOrigin = "https://cn.bing.com";

// Percent-encodes every byte outside the unreserved characters (letters, digits, "-", ".",
// "_", "~") as "%" and two upper-case hexadecimal digits; a space becomes "%20". Bytes of
// UTF-8 sequences are encoded one by one, so Chinese text reaches the search host whole.
std::string EscapeQueryText(std::string_view text);

// The search address of a text: the escaped text, with every run of "%20" turned into a
// single "+", as the value of "q" under kSearchOrigin + "/search".
std::string SearchAddress(std::string_view text);

// The second try for a text that is not an address: "http://" + text when the text contains
// a "." and no space (a host name typed without scheme), otherwise its search address.
std::string FallbackAddress(std::string_view text);

}  // namespace trawlbox
