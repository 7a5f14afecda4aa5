// Resolving and taking apart the web addresses pages and playlists name.
#pragma once

#include <string>
#include <string_view>

namespace trawlbox {

// The absolute address that `reference` names when it is read relative to the absolute
// address `base`, as a browser resolves a link (RFC 3986, section 5.2): a reference with a
// scheme is used as it is (only its "." and ".." segments removed), "//host/..." keeps the
// base's scheme, "/..." starts at the base's host, any other path is read from the base's
// folder, and "." and ".." segments are removed. The reference's query (and fragment) is
// kept; an empty path keeps the base's path, and its query too when the reference has none.
// Pure.
std::string ResolveAddress(std::string_view base, std::string_view reference);

// The host of an address ("https://host:443/..." or "//host/..."), in lower case, without
// user or port; empty when it names none. Pure.
std::string AddressHost(std::string_view address);

}  // namespace trawlbox
