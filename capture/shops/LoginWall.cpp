// Telling a shop's login or verification page from its other pages.
#include "capture/shops/LoginWall.h"

#include "base/AddressResolution.h"
#include "base/TextUnits.h"

namespace trawlbox {
namespace {

// A leading dot matches the domain itself or any subdomain: ".d" takes "d" and "a.d" but not "xd".
// A trailing dot matches any host that starts with the pattern. Otherwise the host must be equal.
bool HostMatches(std::string_view pattern, std::string_view host) {
  if (pattern.starts_with('.')) {
    return host == pattern.substr(1) || host.ends_with(pattern);
  }
  if (pattern.ends_with('.')) return host.starts_with(pattern);
  return host == pattern;
}

}  // namespace

const WallPage* FindWallPage(std::string_view address) {
  const std::size_t schemeEnd = address.find("://");
  if (schemeEnd == std::string_view::npos) return nullptr;
  const std::string scheme = AsciiLower(address.substr(0, schemeEnd));
  if (scheme != "http" && scheme != "https") return nullptr;
  std::string_view rest = address.substr(schemeEnd + 3);
  // The fragment is cut before the path is looked for, so a "/" or "?" inside it starts no path. A
  // host-only address gets an empty path and query, which only a wall with an empty part matches,
  // because find of "" returns 0.
  rest = rest.substr(0, rest.find('#'));
  const std::size_t pathStart = rest.find_first_of("/?");
  const std::string_view pathAndQuery =
      pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
  const std::string host = AddressHost(address);
  // The first wall, in registry order, whose host and path part both match is returned.
  for (const Shop& shop : kShops) {
    for (const WallPage& wall : shop.walls) {
      if (HostMatches(wall.host, host) && pathAndQuery.find(wall.part) != std::string_view::npos) {
        return &wall;
      }
    }
  }
  return nullptr;
}

std::string PersonNeededText(std::string_view wall, int seconds) {
  return "需要登录或验证：请在弹出的窗口中登录或通过验证，完成后自动继续（最多等待 " +
         std::to_string(seconds) + " 秒；当前页面 " + std::string(wall) + "）";
}

std::string PersonDoneText() { return "已离开登录或验证页面，重新打开本页"; }

std::string PersonTimedOutReason(std::string_view wall, int seconds) {
  return "等待登录或验证超时（" + std::to_string(seconds) + " 秒无人处理）：" + std::string(wall);
}

std::string DataWallName(std::string_view address) {
  return std::string(address) + "（页面数据要求登录）";
}

std::string NoPersonReason(std::string_view wall) {
  return "停在登录或验证页面，本次运行不等待（--wait-for-person=0）：" + std::string(wall);
}

}  // namespace trawlbox
