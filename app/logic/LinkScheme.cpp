/*
 * Decides from an address's scheme alone whether the view hands the address to the desktop, so
 * nothing after the colon is read.
 */
#include "app/logic/LinkScheme.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace trawlbox {

bool IsLinkForTheDesktop(std::string_view uri) {
  const std::size_t colon = uri.find(':');
  // No colon, or a colon in first place as in ":x", means there is no scheme, and the address
  // stays in the view.
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string scheme(uri.substr(0, colon));
  // A scheme is a letter followed by letters, digits, "+", "-" and ".".
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  for (char& c : scheme) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return false;
    // The scheme is lowered before comparison, so "HTTPS:" counts as a web scheme while "Mailto:"
    // still goes to the desktop.
    c = static_cast<char>(std::tolower(u));
  }
  static constexpr std::array<std::string_view, 7> kShownByTheView = {
      "http", "https", "about", "data", "blob", "javascript", "file"};
  if (std::find(kShownByTheView.begin(), kShownByTheView.end(), scheme) != kShownByTheView.end()) {
    return false;
  }
  return scheme != kAssetScheme;
}

}  // namespace trawlbox
