#include "capture/ShopSite.h"

#include <string>

namespace trawlbox {
namespace {

enum class Match { BeginsWith, Contains };

// How a row names its host:
//  FullHost:          the complete host name; the pattern is "https://" + host + path.
//  RegistrableDomain: a domain matched on any subdomain; the pattern is "." + domain + path.
//  LeadingPart:       the host up to and including the dot before the country domain.
enum class HostShape { FullHost, RegistrableDomain, LeadingPart };

struct ClassifierRule {
  Match match;
  HostShape shape;
  std::string_view host;
  std::string_view path;
  ShopSite site;
};

// The shops' hosts, in the order the tests are applied. The first passing row decides.
constexpr ClassifierRule kRules[] = {
    {Match::BeginsWith, HostShape::FullHost, "item.taobao.com", "/", ShopSite::Taobao},
    {Match::BeginsWith, HostShape::FullHost, "detail.tmall.com", "/", ShopSite::Tmall},
    {Match::BeginsWith, HostShape::FullHost, "chaoshi.detail.tmall.com", "/", ShopSite::Tmall},
    {Match::Contains, HostShape::RegistrableDomain, "weidian.com", "/item.html?",
     ShopSite::Weidian},
    // The buyer-comment page lives on the bare registrable domain.
    {Match::BeginsWith, HostShape::FullHost, "weidian.com",
     "/weidian-h5/order-functional/item-comment.html", ShopSite::Weidian},
    {Match::BeginsWith, HostShape::FullHost, "item.jd.com", "/", ShopSite::JD},
    {Match::BeginsWith, HostShape::FullHost, "npcitem.jd.hk", "/", ShopSite::JD},
    {Match::BeginsWith, HostShape::FullHost, "detail.1688.com", "/offer/", ShopSite::Site1688},
    {Match::BeginsWith, HostShape::LeadingPart, "www.aliexpress.", "", ShopSite::AliExpress},
    {Match::Contains, HostShape::RegistrableDomain, "aliexpress.com", "/item/",
     ShopSite::AliExpress},
    {Match::BeginsWith, HostShape::FullHost, "www.alibaba.com", "/product-detail/",
     ShopSite::Alibaba},
    {Match::Contains, HostShape::RegistrableDomain, "alibaba.com", "/product-detail/",
     ShopSite::Alibaba},
    {Match::BeginsWith, HostShape::LeadingPart, "www.amazon.", "", ShopSite::Amazon},
    // No "/" after the host: every address beginning with this host name passes.
    {Match::BeginsWith, HostShape::FullHost, "mobile.yangkeduo.com", "", ShopSite::Pinduoduo},
};

// Each row must keep the structure its shape requires.
constexpr bool RowIsWellFormed(const ClassifierRule& rule) {
  if (rule.host.empty()) return false;
  switch (rule.shape) {
    case HostShape::FullHost:
      return rule.host.back() != '.' && rule.host.front() != '.';
    case HostShape::RegistrableDomain:
      return rule.match == Match::Contains && rule.host.front() != '.' && rule.host.back() != '.';
    case HostShape::LeadingPart:
      return rule.match == Match::BeginsWith && rule.host.back() == '.' && rule.path.empty();
  }
  return false;
}

constexpr bool AllRowsWellFormed() {
  for (const ClassifierRule& rule : kRules) {
    if (!RowIsWellFormed(rule)) return false;
  }
  return true;
}
static_assert(AllRowsWellFormed(), "a classifier row does not have the shape it declares");

std::string PatternOf(const ClassifierRule& rule) {
  std::string pattern = rule.match == Match::BeginsWith ? "https://" : ".";
  pattern += rule.host;
  pattern += rule.path;
  return pattern;
}

struct ShopScripts {
  ShopSite site;
  int product;
  int comment;
};

constexpr ShopScripts kScripts[] = {
    {ShopSite::Taobao, 252, 256},   {ShopSite::Tmall, 257, 260},
    {ShopSite::Weidian, 264, 265},  {ShopSite::JD, 266, 267},
    {ShopSite::Site1688, 268, 269}, {ShopSite::AliExpress, 270, 271},
    {ShopSite::Alibaba, 272, 273},  {ShopSite::Pinduoduo, 276, 277},
    {ShopSite::Amazon, 274, 275},
};

const ShopScripts* ScriptsOf(ShopSite site) {
  for (const ShopScripts& row : kScripts) {
    if (row.site == site) return &row;
  }
  return nullptr;
}

}  // namespace

ShopSite ClassifyAddress(std::string_view address) {
  // UTF-8 byte comparison equals UTF-16 unit comparison here: the patterns are ASCII, and
  // an ASCII byte never occurs inside a multi-byte UTF-8 sequence.
  for (const ClassifierRule& rule : kRules) {
    const std::string pattern = PatternOf(rule);
    const bool passes = rule.match == Match::BeginsWith
                            ? address.starts_with(pattern)
                            : address.find(pattern) != std::string_view::npos;
    if (passes) return rule.site;
  }
  return ShopSite::Unsupported;
}

int ProductScriptId(ShopSite site) {
  const ShopScripts* row = ScriptsOf(site);
  return row ? row->product : 0;
}

int CommentScriptId(ShopSite site) {
  const ShopScripts* row = ScriptsOf(site);
  return row ? row->comment : 0;
}

}  // namespace trawlbox
