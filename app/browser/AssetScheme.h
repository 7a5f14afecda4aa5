#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/logic/LinkScheme.h"

typedef struct _WebKitWebContext WebKitWebContext;

namespace trawlbox {

// The program's own pages (the start page and what it uses) come from the pages folder: the
// folder "assets" beside the executable in the build tree and a portable copy, or
// <prefix>/share/trawlbox when installed (see ProgramFolders). They are served to the view
// under a URI scheme of the program's own (kAssetScheme):
//   trawlbox://app/<path below the pages folder>
// Nothing outside that folder is ever served, whatever the address says.
inline constexpr const char* kAssetHost = "app";
inline constexpr const char* kStartPageFile = "AppStartPage.html";

// The running program's pages folder.
std::string AssetsFolder();

// The address of a file of the assets folder ("AppStartPage.html", "img/x.png").
std::string AssetAddress(std::string_view relativePath);

// The file to serve for the path of an asset address (the path part, as the address carries
// it, percent-encoded), or nothing when it must not be served: an empty path, a "." or ".."
// segment (also percent-encoded), an encoded separator ("%2F", "%5C"), a back-slash, a NUL,
// broken percent-encoding, or a file that resolves (through links) outside the folder or to
// no regular file.
std::optional<std::string> AssetFilePath(const std::string& assetsFolder, std::string_view uriPath);

// Registers the scheme on a browser context: requests are answered from `assetsFolder`
// (a refused or missing file gives a "not found" error). The scheme is marked secure and
// local, so ordinary web pages cannot load or link to it.
void RegisterAssetScheme(WebKitWebContext* context, std::string assetsFolder);

}  // namespace trawlbox
