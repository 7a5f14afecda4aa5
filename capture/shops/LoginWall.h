// Telling a shop's login or verification page from its other pages.
#pragma once

#include <string>
#include <string_view>

#include "capture/shops/ShopRegistry.h"

namespace trawlbox {

// The login or verification page of the shop registry that the address is on; null when it
// is on none. Only http and https addresses are on one; the host compares in lower case, the
// fragment ("#...") is left out.
const WallPage* FindWallPage(std::string_view address);
inline bool IsLoginWallAddress(std::string_view address) {
  return FindWallPage(address) != nullptr;
}

// The lines and reasons of a page that landed on a login or verification page `wall`.
// What the person is asked to do while the run waits at most `seconds`.
std::string PersonNeededText(std::string_view wall, int seconds);
// The page leaves the wall: it is opened again.
std::string PersonDoneText();
// The page failed because nobody acted within `seconds`, or because the run waits for nobody.
std::string PersonTimedOutReason(std::string_view wall, int seconds);
std::string NoPersonReason(std::string_view wall);
// How the lines name a product page whose own data say it shows its product only after a
// login (a login wall at the page's address).
std::string DataWallName(std::string_view address);

}  // namespace trawlbox
