#pragma once

#include <string_view>

namespace trawlbox {

// The URI scheme under which the program's own pages are served to the view (AssetScheme).
inline constexpr const char* kAssetScheme = "trawlbox";

// Whether the browser view leaves an address to the desktop: any address with a scheme other
// than the web's own (http, https, about, data, blob, javascript, file) and the program's
// pages scheme. A text without a scheme is not such an address.
bool IsLinkForTheDesktop(std::string_view uri);

}  // namespace trawlbox
