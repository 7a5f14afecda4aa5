// The shops the program captures from, one row per shop.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "capture/shops/OriginalPictureAddress.h"
#include "capture/shops/ShopSite.h"

namespace trawlbox {

// The shops the program captures from, one row per shop holding everything the program knows
// about it: how its page addresses are recognised, its extraction scripts, the data interfaces
// whose answers become page variables, its login and verification pages, its image hosts and
// how they serve a picture's original, what an unattended run's view must load for it, the
// currency of its prices, its name on the start page and the folders of its end-to-end
// fixture shop. Adding a shop means
// adding its ShopSite value, its row (one block below), its script files under
// capture/shops/scripts/ ("<key>-<kind>.js", and "<key>-shared.js" for what its scripts
// share), its fixture folders under tests/e2e/fixtures/ and an end-to-end test of its
// captures; the classifier, the script table, the response observer, the login-wall matcher,
// the original-picture lookup, the shown price's currency, the start page's list and the
// tests over the registry follow from the row.

// What a script reads from the page. A script's file is named by its shop and kind:
// "<key>-<kind>.js" with the kind's name of ScriptKindName.
enum class ScriptKind { Product, QrCode, Comments };

// "product", "qrcode", "comments".
constexpr std::string_view ScriptKindName(ScriptKind kind) {
  switch (kind) {
    case ScriptKind::Product:
      return "product";
    case ScriptKind::QrCode:
      return "qrcode";
    case ScriptKind::Comments:
      return "comments";
  }
  return "";
}

// One extraction script of a shop, at most one per kind: the file
// capture/shops/scripts/<key>-<kind>.js, which defines `function` and ends by calling it.
// Every shop has a product and a comment script; a QR code script is run by the download
// worker after a product capture of a shop that has one.
struct ShopScript {
  ScriptKind kind;
  std::string_view function;
};

// How an address test names its host:
//  FullHost:          the complete host name; the pattern is "https://" + host + path.
//  RegistrableDomain: a domain matched on any subdomain; the pattern is "." + domain + path.
//  LeadingPart:       the host up to and including the dot before the country domain.
enum class HostShape { FullHost, RegistrableDomain, LeadingPart };
enum class AddressMatch { BeginsWith, Contains };

// One fixed textual test on a page address: case-sensitive, on the unchanged text.
struct AddressRule {
  AddressMatch match;
  HostShape shape;
  std::string_view host;
  std::string_view path;
};

// What the response observer does with an answer of a data interface.
enum class AnswerHandling {
  Playlist,            // record the segment list of an HLS playlist
  ItemData,            // unwrap the item data answer and inject it as `variable`
  CommentListRequest,  // inject the comment list request's "data" parameter; answer not read
  PlainAnswer,         // inject the whole answer as `variable`
};

// A shop data interface whose answers the observer turns into a page variable. `rank` places
// the interface among the observer's tests (the first test whose text occurs in a request
// address decides): lower ranks are tested first, equal ranks in registry order.
struct DataInterface {
  int rank;
  std::string_view origin;  // scheme and host
  std::string_view path;    // path, and query where the interface is told apart by it
  AnswerHandling handling;
  std::string_view variable;
};

// A login or verification page of a shop, where a person must act before the shop shows its
// pages again. `host`: the whole host name; starting with ".": that domain and any host under
// it; ending with ".": any host beginning so (every country domain). `part`: a text the path
// and query contain ("" for every page of the host). Both compare case-sensitively, the host
// in lower case.
struct WallPage {
  std::string_view host;
  std::string_view part;
};

// An image host of a shop: the domain (in lower case, no leading dot) and every host below
// it serve the shop's pictures, and `original` makes a preview's address into its original's
// (capture/shops/OriginalPictureAddress.h). Several shops may share an image host; they then
// name the same rule.
struct ImageHost {
  std::string_view domain;
  OriginalPictureRule original;
};

// What the view of an unattended run does not load by itself: the capture reads the page's
// document, scripts, data answers and the player's playlists, and the download worker fetches
// the files it saves on its own.
enum class ViewResource { Picture, Font, StyleSheet, Media };

// Something a shop's scripts need that the view of an unattended run does not load by itself:
// the resources of `kind` on the shop's pages (pages under `pageDomain`, a domain with any
// subdomain), only those of the page's own site when `ownSiteOnly` (the same registrable
// domain as the page), and only those whose address matches `addressPattern` when it is not
// empty (a content-blocker regular expression: ".", "*", "+", "?", "[]", "()", "^", "$").
struct ViewNeed {
  ViewResource kind;
  std::string_view pageDomain;
  bool ownSiteOnly = false;
  std::string_view addressPattern = {};
};

// One shop. A plain record of constant data; members added later get a default, so rows
// written with designated initializers need not name them.
struct Shop {
  ShopSite site;
  std::string_view key;          // names the shop's script files and its archive lines
  std::string_view displayName;  // the shop's line in the start page's list of shops
  std::span<const AddressRule> addresses;
  std::span<const ShopScript> scripts;  // in loading order
  std::span<const DataInterface> interfaces = {};
  // The folders under tests/e2e/fixtures/ (one per host) that serve the shop's fixture pages,
  // its data interfaces and the pictures and videos of its fixture products.
  std::span<const std::string_view> fixtureFolders = {};
  std::string_view exampleAddress = {};  // a product page address of the shop
  // The shop's login and verification pages: an unattended run that lands on one waits for
  // a person there.
  std::span<const WallPage> walls = {};
  // What the shop's scripts need that the view of an unattended run does not load by itself.
  std::span<const ViewNeed> viewNeeds = {};
  // The hosts that serve the shop's pictures, each with its original-picture rule.
  std::span<const ImageHost> imageHosts = {};
  // The currency (ISO 4217) of a shown price whose text names none: the shop's one currency;
  // empty for a shop that sells in several.
  std::string_view currency = {};
  // The currency a yen sign ("¥", "￥") in a shown price stands for.
  std::string_view yenSignCurrency = "CNY";
};

// The rows, one block per shop: every table a row points at sits in its shop's block.
namespace shop_rows {
using enum AddressMatch;
using enum HostShape;
using enum ScriptKind;
using enum AnswerHandling;

inline constexpr std::string_view kItemDataPath = "/h5/mtop.taobao.pcdetail.data.get/";
inline constexpr std::string_view kWareBusinessQuery =
    "/?appid=pc-item-soa&functionId=pc_detailpage_wareBusiness";
// The slider check that Alibaba's shops put in front of a page they think automated.
inline constexpr std::string_view kSliderCheckPart = "/_____tmd_____/punish";
// The image hosts of Alibaba's shops (Taobao, Tmall, 1688, AliExpress, Alibaba).
inline constexpr ImageHost kAlicdn = {"alicdn.com", original_picture::Alicdn};

// Taobao.
inline constexpr AddressRule kTaobaoAddresses[] = {{BeginsWith, FullHost, "item.taobao.com", "/"}};
inline constexpr ShopScript kTaobaoScripts[] = {{Product, "getTaobaoData"},
                                                {Comments, "getTaobaoComment"}};
inline constexpr DataInterface kTaobaoInterfaces[] = {
    {4, "https://h5api.m.taobao.com", kItemDataPath, ItemData, "taobao_config"}};
inline constexpr WallPage kTaobaoWalls[] = {
    {"login.taobao.com", ""}, {".taobao.com", kSliderCheckPart}, {"sec.taobao.com", "/query.htm"}};
inline constexpr ImageHost kTaobaoImageHosts[] = {kAlicdn};
// The QR code scripts of Taobao and Tmall draw the QR picture of the page's toolkit into a
// canvas: the picture comes from the shop's own site (product pictures come from its image
// hosts).
inline constexpr ViewNeed kTaobaoViewNeeds[] = {{ViewResource::Picture, "taobao.com", true}};
inline constexpr std::string_view kTaobaoFixtures[] = {"item.taobao.com", "h5api.m.taobao.com",
                                                       "img.alicdn.com", "cloud.video.taobao.com",
                                                       "login.taobao.com"};
inline constexpr Shop kTaobao = {
    .site = ShopSite::Taobao,
    .key = "taobao",
    .displayName = "淘宝",
    .addresses = kTaobaoAddresses,
    .scripts = kTaobaoScripts,
    .interfaces = kTaobaoInterfaces,
    .fixtureFolders = kTaobaoFixtures,
    .exampleAddress = "https://item.taobao.com/item.htm?id=680123456789",
    .walls = kTaobaoWalls,
    .viewNeeds = kTaobaoViewNeeds,
    .imageHosts = kTaobaoImageHosts,
    .currency = "CNY"};

// Tmall.
inline constexpr AddressRule kTmallAddresses[] = {
    {BeginsWith, FullHost, "detail.tmall.com", "/"},
    {BeginsWith, FullHost, "chaoshi.detail.tmall.com", "/"}};
inline constexpr ShopScript kTmallScripts[] = {
    {Product, "getTmallData"}, {QrCode, "getTmallQrCode"}, {Comments, "getTmallComment"}};
inline constexpr DataInterface kTmallInterfaces[] = {
    {2, "https://h5api.m.tmall.com", kItemDataPath, ItemData, "tmall_config"},
    {3, "https://h5api.m.tmall.com", "/h5/mtop.alibaba.review.list.for.new.pc.detail/",
     CommentListRequest, "tmall_review_page"}};
inline constexpr WallPage kTmallWalls[] = {
    {"login.tmall.com", ""}, {"login.taobao.com", ""}, {".tmall.com", kSliderCheckPart}};
inline constexpr ImageHost kTmallImageHosts[] = {kAlicdn};
inline constexpr ViewNeed kTmallViewNeeds[] = {{ViewResource::Picture, "tmall.com", true}};
inline constexpr std::string_view kTmallFixtures[] = {"detail.tmall.com", "h5api.m.tmall.com",
                                                      "img.alicdn.com", "tbm-auth.alicdn.com",
                                                      "cloud.video.taobao.com"};
inline constexpr Shop kTmall = {
    .site = ShopSite::Tmall,
    .key = "tmall",
    .displayName = "天猫（含天猫超市）",
    .addresses = kTmallAddresses,
    .scripts = kTmallScripts,
    .interfaces = kTmallInterfaces,
    .fixtureFolders = kTmallFixtures,
    .exampleAddress = "https://detail.tmall.com/item.htm?id=700123456789",
    .walls = kTmallWalls,
    .viewNeeds = kTmallViewNeeds,
    .imageHosts = kTmallImageHosts,
    .currency = "CNY"};

// Weidian.
inline constexpr AddressRule kWeidianAddresses[] = {
    {Contains, RegistrableDomain, "weidian.com", "/item.html?"},
    // The buyer-comment page lives on the bare registrable domain.
    {BeginsWith, FullHost, "weidian.com", "/weidian-h5/order-functional/item-comment.html"}};
inline constexpr ShopScript kWeidianScripts[] = {{Product, "getWeiDianData"},
                                                 {Comments, "getWeiDianComment"}};
inline constexpr DataInterface kWeidianInterfaces[] = {
    {5, "https://thor.weidian.com", "/detail/getDetailDesc/", PlainAnswer, "weidian_item_config"},
    {5, "https://thor.weidian.com", "/detail/getItemSkuInfo/", PlainAnswer, "weidian_sku_config"}};
inline constexpr WallPage kWeidianWalls[] = {{"sso.weidian.com", ""}, {"weidian.com", "/login"}};
inline constexpr ImageHost kWeidianImageHosts[] = {
    {"geilicdn.com", original_picture::WithoutQuery}};
inline constexpr std::string_view kWeidianFixtures[] = {"shop1234.weidian.com", "weidian.com",
                                                        "thor.weidian.com", "si.geilicdn.com",
                                                        "vmedia.geilicdn.com"};
inline constexpr Shop kWeidian = {
    .site = ShopSite::Weidian,
    .key = "weidian",
    .displayName = "微店",
    .addresses = kWeidianAddresses,
    .scripts = kWeidianScripts,
    .interfaces = kWeidianInterfaces,
    .fixtureFolders = kWeidianFixtures,
    .exampleAddress = "https://shop1234.weidian.com/item.html?itemID=5123456789",
    .walls = kWeidianWalls,
    .imageHosts = kWeidianImageHosts,
    .currency = "CNY"};

// JD.
inline constexpr AddressRule kJdAddresses[] = {{BeginsWith, FullHost, "item.jd.com", "/"},
                                               {BeginsWith, FullHost, "npcitem.jd.hk", "/"}};
inline constexpr ShopScript kJdScripts[] = {{Product, "getJingDongData"},
                                            {Comments, "getJingDongComment"}};
inline constexpr DataInterface kJdInterfaces[] = {
    {5, "https://api.m.jd.com", kWareBusinessQuery, PlainAnswer, "jingdong_config"},
    {5, "https://api.m.jd.hk", kWareBusinessQuery, PlainAnswer, "jingdong_config"}};
inline constexpr WallPage kJdWalls[] = {{"passport.jd.com", ""},
                                        {"cfe.m.jd.com", "/privatedomain/risk_handler/"}};
inline constexpr ImageHost kJdImageHosts[] = {{"360buyimg.com", original_picture::Jd}};
// JD's product script reads the description pictures from the description modules' computed
// style: the style sheets that name them are needed.
inline constexpr ViewNeed kJdViewNeeds[] = {{ViewResource::StyleSheet, "jd.com"},
                                            {ViewResource::StyleSheet, "jd.hk"}};
inline constexpr std::string_view kJdFixtures[] = {
    "item.jd.com",         "npcitem.jd.hk",       "api.m.jd.com", "api.m.jd.hk",
    "img13.360buyimg.com", "img30.360buyimg.com", "qrimg.jd.com", "jvod.300hu.com"};
inline constexpr Shop kJd = {.site = ShopSite::JD,
                             .key = "jd",
                             .displayName = "京东（含京东国际）",
                             .addresses = kJdAddresses,
                             .scripts = kJdScripts,
                             .interfaces = kJdInterfaces,
                             .fixtureFolders = kJdFixtures,
                             .exampleAddress = "https://item.jd.com/100012345678.html",
                             .walls = kJdWalls,
                             .viewNeeds = kJdViewNeeds,
                             .imageHosts = kJdImageHosts,
                             .currency = "CNY"};

// 1688.
inline constexpr AddressRule k1688Addresses[] = {
    {BeginsWith, FullHost, "detail.1688.com", "/offer/"}};
inline constexpr ShopScript k1688Scripts[] = {{Product, "get1688Data"},
                                              {Comments, "get1688Comment"}};
inline constexpr WallPage k1688Walls[] = {
    {"login.1688.com", ""}, {"login.taobao.com", ""}, {".1688.com", kSliderCheckPart}};
inline constexpr ImageHost k1688ImageHosts[] = {kAlicdn};
inline constexpr std::string_view k1688Fixtures[] = {"detail.1688.com", "cbu01.alicdn.com",
                                                     "cloud.video.taobao.com"};
inline constexpr Shop k1688 = {.site = ShopSite::Site1688,
                               .key = "1688",
                               .displayName = "1688",
                               .addresses = k1688Addresses,
                               .scripts = k1688Scripts,
                               .fixtureFolders = k1688Fixtures,
                               .exampleAddress = "https://detail.1688.com/offer/612345678901.html",
                               .walls = k1688Walls,
                               .imageHosts = k1688ImageHosts,
                               .currency = "CNY"};

// AliExpress.
inline constexpr AddressRule kAliExpressAddresses[] = {
    {BeginsWith, LeadingPart, "www.aliexpress.", ""},
    {Contains, RegistrableDomain, "aliexpress.com", "/item/"}};
inline constexpr ShopScript kAliExpressScripts[] = {{Product, "getAliexpressData"},
                                                    {Comments, "getAliexpressComment"}};
inline constexpr WallPage kAliExpressWalls[] = {{"login.aliexpress.com", ""},
                                                {".aliexpress.com", kSliderCheckPart}};
inline constexpr ImageHost kAliExpressImageHosts[] = {
    kAlicdn, {"aliexpress-media.com", original_picture::Alicdn}};
inline constexpr std::string_view kAliExpressFixtures[] = {"www.aliexpress.com", "ae01.alicdn.com",
                                                           "video.aliexpress-media.com"};
inline constexpr Shop kAliExpress = {
    .site = ShopSite::AliExpress,
    .key = "aliexpress",
    .displayName = "速卖通 AliExpress",
    .addresses = kAliExpressAddresses,
    .scripts = kAliExpressScripts,
    .fixtureFolders = kAliExpressFixtures,
    .exampleAddress = "https://www.aliexpress.com/item/1005001234567890.html",
    .walls = kAliExpressWalls,
    .imageHosts = kAliExpressImageHosts};

// Alibaba.
inline constexpr AddressRule kAlibabaAddresses[] = {
    {BeginsWith, FullHost, "www.alibaba.com", "/product-detail/"},
    {Contains, RegistrableDomain, "alibaba.com", "/product-detail/"}};
inline constexpr ShopScript kAlibabaScripts[] = {{Product, "getAlibabaData"},
                                                 {Comments, "getAlibabaComment"}};
inline constexpr WallPage kAlibabaWalls[] = {
    {"login.alibaba.com", ""}, {"passport.alibaba.com", ""}, {".alibaba.com", kSliderCheckPart}};
inline constexpr ImageHost kAlibabaImageHosts[] = {kAlicdn};
inline constexpr std::string_view kAlibabaFixtures[] = {"www.alibaba.com", "s.alicdn.com",
                                                        "video.alibaba.com"};
inline constexpr Shop kAlibaba = {
    .site = ShopSite::Alibaba,
    .key = "alibaba",
    .displayName = "阿里巴巴国际站 Alibaba",
    .addresses = kAlibabaAddresses,
    .scripts = kAlibabaScripts,
    .fixtureFolders = kAlibabaFixtures,
    .exampleAddress = "https://www.alibaba.com/product-detail/Ceramic-Mug_1600123456789.html",
    .walls = kAlibabaWalls,
    .imageHosts = kAlibabaImageHosts};

// Amazon.
inline constexpr AddressRule kAmazonAddresses[] = {{BeginsWith, LeadingPart, "www.amazon.", ""}};
inline constexpr ShopScript kAmazonScripts[] = {{Product, "getAmazonData"},
                                                {Comments, "getAmazonComment"}};
inline constexpr WallPage kAmazonWalls[] = {{"www.amazon.", "/ap/signin"},
                                            {"www.amazon.", "/errors/validateCaptcha"}};
inline constexpr ImageHost kAmazonImageHosts[] = {
    {"media-amazon.com", original_picture::Amazon},
    {"images-amazon.com", original_picture::Amazon},
    {"ssl-images-amazon.com", original_picture::Amazon}};
inline constexpr std::string_view kAmazonFixtures[] = {"www.amazon.com", "m.media-amazon.com"};
inline constexpr Shop kAmazon = {.site = ShopSite::Amazon,
                                 .key = "amazon",
                                 .displayName = "亚马逊 Amazon",
                                 .addresses = kAmazonAddresses,
                                 .scripts = kAmazonScripts,
                                 .fixtureFolders = kAmazonFixtures,
                                 .exampleAddress = "https://www.amazon.com/dp/B0C1234567",
                                 .walls = kAmazonWalls,
                                 .imageHosts = kAmazonImageHosts,
                                 .yenSignCurrency = "JPY"};

// Pinduoduo. No "/" after the host: every address beginning with this host name passes.
inline constexpr AddressRule kPinduoduoAddresses[] = {
    {BeginsWith, FullHost, "mobile.yangkeduo.com", ""}};
inline constexpr ShopScript kPinduoduoScripts[] = {{Product, "getPinduoduoData"},
                                                   {Comments, "getPinduoduoComment"}};
inline constexpr WallPage kPinduoduoWalls[] = {{"mobile.yangkeduo.com", "/login.html"}};
inline constexpr ImageHost kPinduoduoImageHosts[] = {
    {"pddpic.com", original_picture::WithoutQuery}};
inline constexpr std::string_view kPinduoduoFixtures[] = {"mobile.yangkeduo.com", "img.pddpic.com"};
inline constexpr Shop kPinduoduo = {
    .site = ShopSite::Pinduoduo,
    .key = "pinduoduo",
    .displayName = "拼多多（手机版页面）",
    .addresses = kPinduoduoAddresses,
    .scripts = kPinduoduoScripts,
    .fixtureFolders = kPinduoduoFixtures,
    .exampleAddress = "https://mobile.yangkeduo.com/goods.html?goods_id=9",
    .walls = kPinduoduoWalls,
    .imageHosts = kPinduoduoImageHosts,
    .currency = "CNY"};
}  // namespace shop_rows

// The shops in loading order. Address tests are applied shop by shop in this order, and the
// first passing test decides; the start page lists the shops in this order too.
inline constexpr Shop kShops[] = {shop_rows::kTaobao,  shop_rows::kTmall,  shop_rows::kWeidian,
                                  shop_rows::kJd,      shop_rows::k1688,   shop_rows::kAliExpress,
                                  shop_rows::kAlibaba, shop_rows::kAmazon, shop_rows::kPinduoduo};

// The row of a shop; null for Unsupported.
const Shop* FindShop(ShopSite site);

// The shop's script of that kind; null when it has none (and for Unsupported).
const ShopScript* FindScript(ShopSite site, ScriptKind kind);

// The file name a script has under capture/shops/scripts/: "tmall-product.js".
std::string ScriptFileName(const Shop& shop, const ShopScript& script);

// How many scripts the rows name.
inline constexpr std::size_t kScriptCount = [] {
  std::size_t count = 0;
  for (const Shop& shop : kShops) count += shop.scripts.size();
  return count;
}();

}  // namespace trawlbox
