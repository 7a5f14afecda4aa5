// The shops the program captures from, one row per shop.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "capture/shops/ShopSite.h"

namespace trawlbox {

// The shops the program captures from, one row per shop: how its page addresses are
// recognised, its extraction scripts, the data interfaces whose answers become page
// variables, its name on the start page and the folders of its end-to-end fixture shop.
// Adding a shop means adding its ShopSite value, one row here, its script files under
// capture/shops/scripts/ ("<id>-<key>-<kind>.js", and "<key>-shared.js" for what its scripts
// share), its fixture folders under tests/e2e/fixtures/ and an end-to-end test of its
// captures; the classifier, the script table, the response observer, the start page's list
// and the tests over the registry follow from the row.

// What a script reads from the page.
enum class ScriptKind { Product, QrCode, Comments };

// One extraction script. The id is fixed: the embedder keys the script by the number its file
// name begins with. The script defines `function` and ends by calling it.
struct ShopScript {
  int id;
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
};

namespace shop_rows {
using enum AddressMatch;
using enum HostShape;
using enum ScriptKind;
using enum AnswerHandling;

inline constexpr std::string_view kItemDataPath = "/h5/mtop.taobao.pcdetail.data.get/";
inline constexpr std::string_view kWareBusinessQuery =
    "/?appid=pc-item-soa&functionId=pc_detailpage_wareBusiness";

inline constexpr AddressRule kTaobaoAddresses[] = {{BeginsWith, FullHost, "item.taobao.com", "/"}};
inline constexpr ShopScript kTaobaoScripts[] = {{252, Product, "getTaobaoData"},
                                                {256, Comments, "getTaobaoComment"}};
inline constexpr DataInterface kTaobaoInterfaces[] = {
    {4, "https://h5api.m.taobao.com", kItemDataPath, ItemData, "taobao_config"}};
inline constexpr std::string_view kTaobaoFixtures[] = {"item.taobao.com", "h5api.m.taobao.com",
                                                       "img.alicdn.com", "cloud.video.taobao.com",
                                                       "login.taobao.com"};

inline constexpr AddressRule kTmallAddresses[] = {
    {BeginsWith, FullHost, "detail.tmall.com", "/"},
    {BeginsWith, FullHost, "chaoshi.detail.tmall.com", "/"}};
inline constexpr ShopScript kTmallScripts[] = {{257, Product, "getTmallData"},
                                               {259, QrCode, "getTmallQrCode"},
                                               {260, Comments, "getTmallComment"}};
inline constexpr DataInterface kTmallInterfaces[] = {
    {2, "https://h5api.m.tmall.com", kItemDataPath, ItemData, "tmall_config"},
    {3, "https://h5api.m.tmall.com", "/h5/mtop.alibaba.review.list.for.new.pc.detail/",
     CommentListRequest, "tmall_review_page"}};
inline constexpr std::string_view kTmallFixtures[] = {"detail.tmall.com", "h5api.m.tmall.com",
                                                      "img.alicdn.com", "tbm-auth.alicdn.com",
                                                      "cloud.video.taobao.com"};

inline constexpr AddressRule kWeidianAddresses[] = {
    {Contains, RegistrableDomain, "weidian.com", "/item.html?"},
    // The buyer-comment page lives on the bare registrable domain.
    {BeginsWith, FullHost, "weidian.com", "/weidian-h5/order-functional/item-comment.html"}};
inline constexpr ShopScript kWeidianScripts[] = {{264, Product, "getWeiDianData"},
                                                 {265, Comments, "getWeiDianComment"}};
inline constexpr DataInterface kWeidianInterfaces[] = {
    {5, "https://thor.weidian.com", "/detail/getDetailDesc/", PlainAnswer, "weidian_item_config"},
    {5, "https://thor.weidian.com", "/detail/getItemSkuInfo/", PlainAnswer, "weidian_sku_config"}};
inline constexpr std::string_view kWeidianFixtures[] = {"shop1234.weidian.com", "weidian.com",
                                                        "thor.weidian.com", "si.geilicdn.com",
                                                        "vmedia.geilicdn.com"};

inline constexpr AddressRule kJdAddresses[] = {{BeginsWith, FullHost, "item.jd.com", "/"},
                                               {BeginsWith, FullHost, "npcitem.jd.hk", "/"}};
inline constexpr ShopScript kJdScripts[] = {{266, Product, "getJingDongData"},
                                            {267, Comments, "getJingDongComment"}};
inline constexpr DataInterface kJdInterfaces[] = {
    {5, "https://api.m.jd.com", kWareBusinessQuery, PlainAnswer, "jingdong_config"},
    {5, "https://api.m.jd.hk", kWareBusinessQuery, PlainAnswer, "jingdong_config"}};
inline constexpr std::string_view kJdFixtures[] = {
    "item.jd.com",         "npcitem.jd.hk",       "api.m.jd.com", "api.m.jd.hk",
    "img13.360buyimg.com", "img30.360buyimg.com", "qrimg.jd.com", "jvod.300hu.com"};

inline constexpr AddressRule k1688Addresses[] = {
    {BeginsWith, FullHost, "detail.1688.com", "/offer/"}};
inline constexpr ShopScript k1688Scripts[] = {{268, Product, "get1688Data"},
                                              {269, Comments, "get1688Comment"}};
inline constexpr std::string_view k1688Fixtures[] = {"detail.1688.com", "cbu01.alicdn.com",
                                                     "cloud.video.taobao.com"};

inline constexpr AddressRule kAliExpressAddresses[] = {
    {BeginsWith, LeadingPart, "www.aliexpress.", ""},
    {Contains, RegistrableDomain, "aliexpress.com", "/item/"}};
inline constexpr ShopScript kAliExpressScripts[] = {{270, Product, "getAliexpressData"},
                                                    {271, Comments, "getAliexpressComment"}};
inline constexpr std::string_view kAliExpressFixtures[] = {"www.aliexpress.com", "ae01.alicdn.com",
                                                           "video.aliexpress-media.com"};

inline constexpr AddressRule kAlibabaAddresses[] = {
    {BeginsWith, FullHost, "www.alibaba.com", "/product-detail/"},
    {Contains, RegistrableDomain, "alibaba.com", "/product-detail/"}};
inline constexpr ShopScript kAlibabaScripts[] = {{272, Product, "getAlibabaData"},
                                                 {273, Comments, "getAlibabaComment"}};
inline constexpr std::string_view kAlibabaFixtures[] = {"www.alibaba.com", "s.alicdn.com",
                                                        "video.alibaba.com"};

inline constexpr AddressRule kAmazonAddresses[] = {{BeginsWith, LeadingPart, "www.amazon.", ""}};
inline constexpr ShopScript kAmazonScripts[] = {{274, Product, "getAmazonData"},
                                                {275, Comments, "getAmazonComment"}};
inline constexpr std::string_view kAmazonFixtures[] = {"www.amazon.com", "m.media-amazon.com"};

// No "/" after the host: every address beginning with this host name passes.
inline constexpr AddressRule kPinduoduoAddresses[] = {
    {BeginsWith, FullHost, "mobile.yangkeduo.com", ""}};
inline constexpr ShopScript kPinduoduoScripts[] = {{276, Product, "getPinduoduoData"},
                                                   {277, Comments, "getPinduoduoComment"}};
inline constexpr std::string_view kPinduoduoFixtures[] = {"mobile.yangkeduo.com", "img.pddpic.com"};
// The slider check that Alibaba's shops put in front of a page they think automated.
inline constexpr std::string_view kSliderCheckPart = "/_____tmd_____/punish";

inline constexpr WallPage kTaobaoWalls[] = {
    {"login.taobao.com", ""}, {".taobao.com", kSliderCheckPart}, {"sec.taobao.com", "/query.htm"}};
inline constexpr WallPage kTmallWalls[] = {
    {"login.tmall.com", ""}, {"login.taobao.com", ""}, {".tmall.com", kSliderCheckPart}};
inline constexpr WallPage kWeidianWalls[] = {{"sso.weidian.com", ""}, {"weidian.com", "/login"}};
inline constexpr WallPage kJdWalls[] = {{"passport.jd.com", ""},
                                        {"cfe.m.jd.com", "/privatedomain/risk_handler/"}};
inline constexpr WallPage k1688Walls[] = {
    {"login.1688.com", ""}, {"login.taobao.com", ""}, {".1688.com", kSliderCheckPart}};
inline constexpr WallPage kAliExpressWalls[] = {{"login.aliexpress.com", ""},
                                                {".aliexpress.com", kSliderCheckPart}};
inline constexpr WallPage kAlibabaWalls[] = {
    {"login.alibaba.com", ""}, {"passport.alibaba.com", ""}, {".alibaba.com", kSliderCheckPart}};
inline constexpr WallPage kAmazonWalls[] = {{"www.amazon.", "/ap/signin"},
                                            {"www.amazon.", "/errors/validateCaptcha"}};
// The QR code scripts of Taobao and Tmall draw the QR picture of the page's toolkit into a
// canvas: the picture comes from the shop's own site (product pictures come from its image
// hosts).
inline constexpr ViewNeed kTaobaoViewNeeds[] = {{ViewResource::Picture, "taobao.com", true}};
inline constexpr ViewNeed kTmallViewNeeds[] = {{ViewResource::Picture, "tmall.com", true}};
// JD's product script reads the description pictures from the description modules' computed
// style: the style sheets that name them are needed.
inline constexpr ViewNeed kJdViewNeeds[] = {{ViewResource::StyleSheet, "jd.com"},
                                            {ViewResource::StyleSheet, "jd.hk"}};
inline constexpr WallPage kPinduoduoWalls[] = {{"mobile.yangkeduo.com", "/login.html"}};
}  // namespace shop_rows

// The shops in loading order. Address tests are applied shop by shop in this order, and the
// first passing test decides; the start page lists the shops in this order too.
inline constexpr Shop kShops[] = {
    {.site = ShopSite::Taobao,
     .key = "taobao",
     .displayName = "淘宝",
     .addresses = shop_rows::kTaobaoAddresses,
     .scripts = shop_rows::kTaobaoScripts,
     .interfaces = shop_rows::kTaobaoInterfaces,
     .fixtureFolders = shop_rows::kTaobaoFixtures,
     .exampleAddress = "https://item.taobao.com/item.htm?id=680123456789",
     .walls = shop_rows::kTaobaoWalls,
     .viewNeeds = shop_rows::kTaobaoViewNeeds},
    {.site = ShopSite::Tmall,
     .key = "tmall",
     .displayName = "天猫（含天猫超市）",
     .addresses = shop_rows::kTmallAddresses,
     .scripts = shop_rows::kTmallScripts,
     .interfaces = shop_rows::kTmallInterfaces,
     .fixtureFolders = shop_rows::kTmallFixtures,
     .exampleAddress = "https://detail.tmall.com/item.htm?id=700123456789",
     .walls = shop_rows::kTmallWalls,
     .viewNeeds = shop_rows::kTmallViewNeeds},
    {.site = ShopSite::Weidian,
     .key = "weidian",
     .displayName = "微店",
     .addresses = shop_rows::kWeidianAddresses,
     .scripts = shop_rows::kWeidianScripts,
     .interfaces = shop_rows::kWeidianInterfaces,
     .fixtureFolders = shop_rows::kWeidianFixtures,
     .exampleAddress = "https://shop1234.weidian.com/item.html?itemID=5123456789",
     .walls = shop_rows::kWeidianWalls},
    {.site = ShopSite::JD,
     .key = "jd",
     .displayName = "京东（含京东国际）",
     .addresses = shop_rows::kJdAddresses,
     .scripts = shop_rows::kJdScripts,
     .interfaces = shop_rows::kJdInterfaces,
     .fixtureFolders = shop_rows::kJdFixtures,
     .exampleAddress = "https://item.jd.com/100012345678.html",
     .walls = shop_rows::kJdWalls,
     .viewNeeds = shop_rows::kJdViewNeeds},
    {.site = ShopSite::Site1688,
     .key = "1688",
     .displayName = "1688",
     .addresses = shop_rows::k1688Addresses,
     .scripts = shop_rows::k1688Scripts,
     .fixtureFolders = shop_rows::k1688Fixtures,
     .exampleAddress = "https://detail.1688.com/offer/612345678901.html",
     .walls = shop_rows::k1688Walls},
    {.site = ShopSite::AliExpress,
     .key = "aliexpress",
     .displayName = "速卖通 AliExpress",
     .addresses = shop_rows::kAliExpressAddresses,
     .scripts = shop_rows::kAliExpressScripts,
     .fixtureFolders = shop_rows::kAliExpressFixtures,
     .exampleAddress = "https://www.aliexpress.com/item/1005001234567890.html",
     .walls = shop_rows::kAliExpressWalls},
    {.site = ShopSite::Alibaba,
     .key = "alibaba",
     .displayName = "阿里巴巴国际站 Alibaba",
     .addresses = shop_rows::kAlibabaAddresses,
     .scripts = shop_rows::kAlibabaScripts,
     .fixtureFolders = shop_rows::kAlibabaFixtures,
     .exampleAddress = "https://www.alibaba.com/product-detail/Ceramic-Mug_1600123456789.html",
     .walls = shop_rows::kAlibabaWalls},
    {.site = ShopSite::Amazon,
     .key = "amazon",
     .displayName = "亚马逊 Amazon",
     .addresses = shop_rows::kAmazonAddresses,
     .scripts = shop_rows::kAmazonScripts,
     .fixtureFolders = shop_rows::kAmazonFixtures,
     .exampleAddress = "https://www.amazon.com/dp/B0C1234567",
     .walls = shop_rows::kAmazonWalls},
    {.site = ShopSite::Pinduoduo,
     .key = "pinduoduo",
     .displayName = "拼多多（手机版页面）",
     .addresses = shop_rows::kPinduoduoAddresses,
     .scripts = shop_rows::kPinduoduoScripts,
     .fixtureFolders = shop_rows::kPinduoduoFixtures,
     .exampleAddress = "https://mobile.yangkeduo.com/goods.html?goods_id=9",
     .walls = shop_rows::kPinduoduoWalls},
};

// The row of a shop; null for Unsupported.
const Shop* FindShop(ShopSite site);

// The id of the shop's script of that kind; 0 when it has none.
int ScriptId(ShopSite site, ScriptKind kind);

// The id of the QR code script the download worker is handed with every capture; it runs it
// only for a shop whose row lists it.
int QrCodeScriptId();

// The file name a script has under capture/shops/scripts/: "257-tmall-product.js".
std::string ScriptFileName(const Shop& shop, const ShopScript& script);

// Every script id, shop by shop in loading order.
inline constexpr std::size_t kScriptCount = [] {
  std::size_t count = 0;
  for (const Shop& shop : kShops) count += shop.scripts.size();
  return count;
}();
inline constexpr std::array<int, kScriptCount> kScriptIds = [] {
  std::array<int, kScriptCount> ids{};
  std::size_t next = 0;
  for (const Shop& shop : kShops) {
    for (const ShopScript& script : shop.scripts) ids[next++] = script.id;
  }
  return ids;
}();

}  // namespace trawlbox
