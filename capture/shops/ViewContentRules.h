// What an unattended run's view loads, as WebKit content-blocker rules.
#pragma once

#include <span>
#include <string>

#include "capture/shops/ShopRegistry.h"

namespace trawlbox {

// What the view of an unattended run loads, as WebKit content-blocker rules (a JSON array):
// every picture, font, style sheet and media resource of http and https addresses is blocked,
// except the media resources whose address names a ".m3u8" (the player's playlists, which the
// response observer records) and what the shops' rows say their scripts need (`ViewNeed`).
// Documents, scripts, data answers (XHR, fetch) and everything else load as always.
std::string UnattendedViewRules(std::span<const Shop> shops = kShops);

// The content-blocker resource type of a kind.
std::string_view ContentBlockerType(ViewResource kind);

}  // namespace trawlbox
