#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "capture/ShopSite.h"

namespace trawlbox {

// The shops the program captures from, one row per shop: how its page addresses are
// recognised, its extraction scripts and the data interfaces whose answers become page
// variables. Adding a shop means adding one row here and its script files under
// capture/scripts/ ("<id>-<key>-<kind>.js"); everything else is derived from this table.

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

struct Shop {
  ShopSite site;
  std::string_view key;  // names the shop's script files
  std::span<const AddressRule> addresses;
  std::span<const ShopScript> scripts;  // in loading order
  std::span<const DataInterface> interfaces;
  std::string_view exampleAddress;  // a product page address of the shop
  // The shop's login and verification pages: an unattended run that lands on one waits for
  // a person there.
  std::span<const WallPage> walls;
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

inline constexpr AddressRule kWeidianAddresses[] = {
    {Contains, RegistrableDomain, "weidian.com", "/item.html?"},
    // The buyer-comment page lives on the bare registrable domain.
    {BeginsWith, FullHost, "weidian.com", "/weidian-h5/order-functional/item-comment.html"}};
inline constexpr ShopScript kWeidianScripts[] = {{264, Product, "getWeiDianData"},
                                                 {265, Comments, "getWeiDianComment"}};
inline constexpr DataInterface kWeidianInterfaces[] = {
    {5, "https://thor.weidian.com", "/detail/getDetailDesc/", PlainAnswer, "weidian_item_config"},
    {5, "https://thor.weidian.com", "/detail/getItemSkuInfo/", PlainAnswer, "weidian_sku_config"}};

inline constexpr AddressRule kJdAddresses[] = {{BeginsWith, FullHost, "item.jd.com", "/"},
                                               {BeginsWith, FullHost, "npcitem.jd.hk", "/"}};
inline constexpr ShopScript kJdScripts[] = {{266, Product, "getJingDongData"},
                                            {267, Comments, "getJingDongComment"}};
inline constexpr DataInterface kJdInterfaces[] = {
    {5, "https://api.m.jd.com", kWareBusinessQuery, PlainAnswer, "jingdong_config"},
    {5, "https://api.m.jd.hk", kWareBusinessQuery, PlainAnswer, "jingdong_config"}};

inline constexpr AddressRule k1688Addresses[] = {
    {BeginsWith, FullHost, "detail.1688.com", "/offer/"}};
inline constexpr ShopScript k1688Scripts[] = {{268, Product, "get1688Data"},
                                              {269, Comments, "get1688Comment"}};

inline constexpr AddressRule kAliExpressAddresses[] = {
    {BeginsWith, LeadingPart, "www.aliexpress.", ""},
    {Contains, RegistrableDomain, "aliexpress.com", "/item/"}};
// The AliExpress comment script's function has the same name as the 1688 one.
inline constexpr ShopScript kAliExpressScripts[] = {{270, Product, "getAliexpressData"},
                                                    {271, Comments, "get1688Comment"}};

inline constexpr AddressRule kAlibabaAddresses[] = {
    {BeginsWith, FullHost, "www.alibaba.com", "/product-detail/"},
    {Contains, RegistrableDomain, "alibaba.com", "/product-detail/"}};
inline constexpr ShopScript kAlibabaScripts[] = {{272, Product, "getAlibabaData"},
                                                 {273, Comments, "getAlibabaComment"}};

inline constexpr AddressRule kAmazonAddresses[] = {{BeginsWith, LeadingPart, "www.amazon.", ""}};
inline constexpr ShopScript kAmazonScripts[] = {{274, Product, "getAmazonData"},
                                                {275, Comments, "getAmazonComment"}};

// No "/" after the host: every address beginning with this host name passes.
inline constexpr AddressRule kPinduoduoAddresses[] = {
    {BeginsWith, FullHost, "mobile.yangkeduo.com", ""}};
inline constexpr ShopScript kPinduoduoScripts[] = {{276, Product, "getPinduoduoData"},
                                                   {277, Comments, "getPinduoduoComment"}};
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
inline constexpr WallPage kPinduoduoWalls[] = {{"mobile.yangkeduo.com", "/login.html"}};
}  // namespace shop_rows

// The shops in loading order. Address tests are applied shop by shop in this order, and the
// first passing test decides.
inline constexpr Shop kShops[] = {
    {ShopSite::Taobao, "taobao", shop_rows::kTaobaoAddresses, shop_rows::kTaobaoScripts,
     shop_rows::kTaobaoInterfaces, "https://item.taobao.com/item.htm?id=680123456789",
     shop_rows::kTaobaoWalls},
    {ShopSite::Tmall, "tmall", shop_rows::kTmallAddresses, shop_rows::kTmallScripts,
     shop_rows::kTmallInterfaces, "https://detail.tmall.com/item.htm?id=700123456789",
     shop_rows::kTmallWalls},
    {ShopSite::Weidian, "weidian", shop_rows::kWeidianAddresses, shop_rows::kWeidianScripts,
     shop_rows::kWeidianInterfaces, "https://shop1234.weidian.com/item.html?itemID=5123456789",
     shop_rows::kWeidianWalls},
    {ShopSite::JD, "jd", shop_rows::kJdAddresses, shop_rows::kJdScripts, shop_rows::kJdInterfaces,
     "https://item.jd.com/100012345678.html", shop_rows::kJdWalls},
    {ShopSite::Site1688,
     "1688",
     shop_rows::k1688Addresses,
     shop_rows::k1688Scripts,
     {},
     "https://detail.1688.com/offer/612345678901.html",
     shop_rows::k1688Walls},
    {ShopSite::AliExpress,
     "aliexpress",
     shop_rows::kAliExpressAddresses,
     shop_rows::kAliExpressScripts,
     {},
     "https://www.aliexpress.com/item/1005001234567890.html",
     shop_rows::kAliExpressWalls},
    {ShopSite::Alibaba,
     "alibaba",
     shop_rows::kAlibabaAddresses,
     shop_rows::kAlibabaScripts,
     {},
     "https://www.alibaba.com/product-detail/Ceramic-Mug_1600123456789.html",
     shop_rows::kAlibabaWalls},
    {ShopSite::Amazon,
     "amazon",
     shop_rows::kAmazonAddresses,
     shop_rows::kAmazonScripts,
     {},
     "https://www.amazon.com/dp/B0C1234567",
     shop_rows::kAmazonWalls},
    {ShopSite::Pinduoduo,
     "pinduoduo",
     shop_rows::kPinduoduoAddresses,
     shop_rows::kPinduoduoScripts,
     {},
     "https://mobile.yangkeduo.com/goods.html?goods_id=9",
     shop_rows::kPinduoduoWalls},
};

// The row of a shop; null for Unsupported.
const Shop* FindShop(ShopSite site);

// The id of the shop's script of that kind; 0 when it has none.
int ScriptId(ShopSite site, ScriptKind kind);

// The id of the QR code script the download worker is handed with every capture; it runs it
// only for a shop whose row lists it.
int QrCodeScriptId();

// The file name a script has under capture/scripts/: "257-tmall-product.js".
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
