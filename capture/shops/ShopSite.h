// The shop a page address belongs to.
#pragma once

#include <cstdint>
#include <string_view>

namespace trawlbox {

// The shop a page address belongs to. The numbers are fixed: the capture job carries the
// value as a 32-bit integer, and Pinduoduo (7) comes before Amazon (8).
enum class ShopSite : std::int32_t {
  Taobao = 0,
  Tmall = 1,
  Weidian = 2,
  JD = 3,
  Site1688 = 4,
  AliExpress = 5,
  Alibaba = 6,
  Pinduoduo = 7,
  Amazon = 8,
  Unsupported = 9,
};

// Classifies an address by fixed textual tests: case-sensitive, on the unchanged text,
// without parsing it. Pure; callable from any thread.
ShopSite ClassifyAddress(std::string_view address);

}  // namespace trawlbox
