// Extraction scripts run by the real WebKitGTK view on small pages written into the cases
// below and served from 127.0.0.1: what each gives for the page cases an end-to-end capture
// cannot show in its files. Runs under Xvfb.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/browser/WebKitBrowserHost.h"
#include "capture/shops/EmbeddedScripts.h"
#include "capture/shops/ShopRegistry.h"
#include "tests/gui/BrowserTestView.h"
#include "tests/gui/LoopbackSite.h"

namespace trawlbox {
namespace {

using testing::BrowserTestView;
using testing::LoopbackSite;
using testing::NavigateAndWait;
using testing::RunScriptAndWait;

// One run of an embedded extraction script against one page; the expected JSON is compared member
// by member, so it lists only what the case is about.
struct ScriptCase {
  // Also becomes the test name, so letters and digits only.
  const char* name;
  ShopSite site;
  // Together with site, picks the script EmbeddedScriptText returns.
  ScriptKind kind;
  // The page's body; "{origin}" stands for the loopback site's "http://127.0.0.1:<port>".
  std::string page;
  // Members the result must have, with these values; "null" for a script that must fail.
  std::string expected;
  // Members the result must not have.
  std::vector<std::string> absent = {};
};

// Builds the rawData object the Pinduoduo scripts read, with skus spliced in as a JavaScript array
// literal; its fixed ids reappear in PinduoduoWithGoodsDataTakesItsNames, where goodsID 31 becomes
// itemId "31", mallId 5 becomes shopId "5" and brandId 4 becomes sellerId "4".
std::string PinduoduoGoods(const std::string& skus) {
  // In PinduoduoColourBySizeKeepsOneVariantPerColour four SKUs, two colours by two sizes, give one
  // name and one thumbnail per colour in first-seen order; in
  // PinduoduoValueSeenTwiceWithOnePictureKeepsIt one colour met three times keeps only the first
  // picture seen for it.
  return R"(<script>window.rawData = {store: {goodsId: 1, mallId: 2, initDataObj: {
  goods: {goodsID: 31, goodsName: "杯", brandId: 4, viewImageData: [], skus: )" +
         skus + R"(, detailGallery: [], videoGallery: [], descVideoGallery: [], goodsProperty: []},
  mall: {mallId: 5, mallName: "店", salesTip: "已拼1件"}}}};</script>)";
}

// A 1688 offer whose offer data hold `offer` and whose price module's first price holds
// `price`.
std::string Offer1688(const std::string& offer, const std::string& price) {
  // offer goes into globalData.tempModel and price into the first entry of the price module's
  // currentPrices, so Offer1688("saledCount: 2100", "price: 12.5") yields tempModel {saledCount:
  // 2100} and currentPrices [{price: 12.5}], which the script returns as "2100" and "12.5".
  return "<script>window.__INIT_DATA = {globalData: {images: [], tempModel: {" + offer +
         "}}, data: {\"1081181309582\": {componentType: \"@ali/tdmod-od-pc-offer-price\", "
         "data: {priceModel: {currentPrices: [{" +
         price + "}]}}}}};</script>";
}

// The stub register ignores the function handed to it, so that function never runs and the JSON
// exists only as text inside the parseJSON call, which the script must read from the page's script
// text; json sits between single quotes, so it must contain none.
std::string AmazonImageBlock(const std::string& json) {
  // AmazonLandingVariantAndLazyPictures builds on this: mainPics are the landing variant Big's
  // pictures with its repeat dropped, three entries giving two; each variant's thumbnail is its
  // first picture; title entities are decoded; a description picture comes from data-src with
  // https added, one with only an inline src is left out; each detail bullet becomes label,
  // full-width colon and value, direction marks removed.
  return "<script>var P = {when: function () { return {register: function () {}}; }};\n"
         "P.when('A').register(\"ImageBlockBTF\", function (A) {\nvar data = {};\n"
         "var obj = jQuery.parseJSON('" +
         json +
         "');\ndata[\"alwaysIncludeVideo\"] = obj.alwaysIncludeVideo ? true : false;\n"
         "});</script>";
}

// opts.asin gives the comments result its itemId B01; items become the entries of the pagination
// list.
std::string AmazonPager(const std::string& items) {
  // The current page is read from its neighbours: links to 2 and 4 around a plain entry give "3",
  // a disabled previous entry before a link to 2 gives "1", and a link to 6 before a disabled next
  // entry gives "7".
  return R"(<script>var opts = {asin: "B01"};</script>
<div id="cm_cr-review_list"><div id="cm_cr-pagination_bar"><ul class="a-pagination">)" +
         items + "</ul></div></div>";
}

// A pager entry linking to the review address with this query, from which the script reads
// pageNumber.
std::string PageLink(const std::string& query) {
  // A link without pageNumber counts as page 1, so with a next link to 3 the current page is "2";
  // pageNumber=2x is not read as a number, so pageNo is left out of the result.
  return "<li><a href=\"/product-reviews/B01/ref=cm_cr_arp_d_paging_btm?" + query +
         "\">page</a></li>";
}

// A comment cell of four child blocks; PinduoduoFourLineCellKeepsTwoLines expects only its first
// two lines joined by a newline, while the one-block cell after it gives an empty comment and the
// missing pager gives an empty pageNo.
const std::string kPinduoduoCell =
    "<div><div>王**</div><div>很好用</div><div>商家回复：谢谢</div><div>2024-03-05</div></div>";

// Shop names come from the seller link, trimmed of spaces and direction marks, before the byline;
// a byline's store or brand wording, English or Portuguese, is cut down to the name, and any other
// byline is kept whole. The e-book case takes the cover listed at 313 by 500 in
// data-a-dynamic-image, not the 217 by 346 one in src. Two AliExpress values sharing one display
// name become that name and the name followed by (2).
const ScriptCase kCases[] = {
    {"PinduoduoColourBySizeKeepsOneVariantPerColour", ShopSite::Pinduoduo, ScriptKind::Product,
     PinduoduoGoods(R"([
       {thumbUrl: "red.jpg", specs: [{spec_value: "红"}, {spec_value: "S"}]},
       {thumbUrl: "red.jpg", specs: [{spec_value: "红"}, {spec_value: "M"}]},
       {thumbUrl: "blue.jpg", specs: [{spec_value: "蓝"}, {spec_value: "S"}]},
       {thumbUrl: "blue.jpg", specs: [{spec_value: "蓝"}, {spec_value: "M"}]}])"),
     R"({"skuNames": ["红", "蓝"], "skuPicThumbnails": ["red.jpg", "blue.jpg"]})"},
    {"PinduoduoValueSeenTwiceWithOnePictureKeepsIt", ShopSite::Pinduoduo, ScriptKind::Product,
     PinduoduoGoods(R"([
       {thumbUrl: "red.jpg", specs: [{spec_value: "红"}]},
       {thumbUrl: "red.jpg", specs: [{spec_value: "红"}]},
       {thumbUrl: "other.jpg", specs: [{spec_value: "红"}]}])"),
     R"({"skuNames": ["红"], "skuPicThumbnails": ["red.jpg"]})"},
    {"AmazonWithOneVideoHasNoDescriptionVideos",
     ShopSite::Amazon,
     ScriptKind::Product,
     AmazonImageBlock(R"({"colorImages":{},"videos":[{"url":"https://v.example/solo.mp4"}],)"
                      R"("title":"Mug","mediaAsin":"B01"})"),
     R"({"descVideoSrc": "https://v.example/solo.mp4", "detailVideos": [], "itemId": "B01",
         "mainPics": [], "skuNames": [], "detailTextes": [], "detailPics": []})",
     {"shopId", "shopName", "shopUrl"}},
    {"AmazonWithoutVideosHasNoMainVideo", ShopSite::Amazon, ScriptKind::Product,
     AmazonImageBlock(R"({"videos":[],"title":"Mug"})"),
     R"({"descVideoSrc": "", "detailVideos": [], "itemId": "undefined", "title": "Mug"})"},
    {"AmazonWithoutImageBlockFails", ShopSite::Amazon, ScriptKind::Product,
     "<script>var x = 'no image data';</script>", "null"},
    {"AmazonPagerBetweenPagesTwoAndFour", ShopSite::Amazon, ScriptKind::Comments,
     AmazonPager(PageLink("ie=UTF8&pageNumber=2&sortBy=recent") + "<li>3</li>" +
                 PageLink("ie=UTF8&pageNumber=4&sortBy=recent")),
     R"({"pageNo": "3", "itemId": "B01", "comments": []})"},
    {"AmazonPagerOnTheFirstPage", ShopSite::Amazon, ScriptKind::Comments,
     AmazonPager("<li class=\"a-disabled\">previous</li>" + PageLink("pageNumber=2&sortBy=recent")),
     R"({"pageNo": "1"})"},
    {"AmazonPagerOnTheLastPage", ShopSite::Amazon, ScriptKind::Comments,
     AmazonPager(PageLink("pageNumber=6&sortBy=recent") + "<li class=\"a-disabled\">next</li>"),
     R"({"pageNo": "7"})"},
    {"AmazonPagerLinkWithoutPageNumberMeansPageOne", ShopSite::Amazon, ScriptKind::Comments,
     AmazonPager(PageLink("ie=UTF8") + PageLink("ie=UTF8&pageNumber=3&x=1")), R"({"pageNo": "2"})"},
    // A next-page link whose address ends with its page number.
    {"AmazonPagerNumberAtTheEndOfTheAddressIsRead", ShopSite::Amazon, ScriptKind::Comments,
     AmazonPager("<li class=\"a-disabled\">previous</li>" + PageLink("ie=UTF8&pageNumber=2")),
     R"({"itemId": "B01", "pageNo": "1"})"},
    {"AmazonPagerNumberFollowedByOtherTextIsNotRead",
     ShopSite::Amazon,
     ScriptKind::Comments,
     AmazonPager(PageLink("ie=UTF8&pageNumber=2x") + "<li>next</li>"),
     R"({"itemId": "B01"})",
     {"pageNo"}},
    // The shop: the seller's link, else the brand the byline names.
    {"AmazonSellerLinkNamesTheShop", ShopSite::Amazon, ScriptKind::Product,
     AmazonImageBlock(R"({"title":"Mug"})") +
         "<a id='sellerProfileTriggerId' href='/seller'> Hydro Goods\u200E </a>"
         "<a id='bylineInfo' href='/brand'>Visit the Hydro Store</a>",
     R"({"shopName": "Hydro Goods"})"},
    {"AmazonBylineVisitTheStore", ShopSite::Amazon, ScriptKind::Product,
     AmazonImageBlock(R"({"title":"Mug"})") +
         "<a id='bylineInfo' href='/stores/JETech'>\n  Visit the JETech Store\n</a>",
     R"({"shopName": "JETech"})"},
    {"AmazonBylineBrand", ShopSite::Amazon, ScriptKind::Product,
     AmazonImageBlock(R"({"title":"Mug"})") + "<a id='bylineInfo' href='/b'>Brand: WMF</a>",
     R"({"shopName": "WMF"})"},
    {"AmazonBylinePortugueseStore", ShopSite::Amazon, ScriptKind::Product,
     AmazonImageBlock(R"({"title":"Mug"})") +
         "<a id='bylineInfo' href='/b'>Visite a Loja da Hi-Spec (em Espanhol)</a>",
     R"({"shopName": "Hi-Spec"})"},
    {"AmazonBylinePortugueseBrand", ShopSite::Amazon, ScriptKind::Product,
     AmazonImageBlock(R"({"title":"Mug"})") + "<a id='bylineInfo' href='/b'>Marca: Aramis</a>",
     R"({"shopName": "Aramis"})"},
    {"AmazonBylineOfAnotherFormKeptWhole", ShopSite::Amazon, ScriptKind::Product,
     AmazonImageBlock(R"({"title":"Mug"})") + "<a id='bylineInfo' href='/b'>Noah Evans</a>",
     R"({"shopName": "Noah Evans"})"},
    // An e-book page has no image block: its title, number and cover come from the page.
    {"AmazonEbookWithoutImageBlock", ShopSite::Amazon, ScriptKind::Product,
     R"(<span id="productTitle"> El Malo &amp; more </span>
<input type="hidden" id="ASIN" value="B08PBWPQ16">
<img id="ebooksImgBlkFront" src="https://m.example/c._SY346_.jpg"
  data-a-dynamic-image='{"https://m.example/c.jpg":[313,500],"https://m.example/c._SY346_.jpg":[217,346]}'>)",
     R"({"title": "El Malo & more", "itemId": "B08PBWPQ16", "mainPics": ["https://m.example/c.jpg"],
         "skuNames": [], "detailTextes": [], "descVideoSrc": ""})"},
    // Title entities, the pictures of the variant the page opens on, one picture per
    // variant, lazy description pictures, parameter lines from the detail bullets.
    {"AmazonLandingVariantAndLazyPictures", ShopSite::Amazon, ScriptKind::Product,
     AmazonImageBlock(
         R"({"title":"Mat 23.6&#34; x 6.9&#39;&#39;","mediaAsin":"B02","landingAsinColor":"Big",)"
         R"("colorImages":{"Small":[{"hiRes":"https://m.example/s1.jpg","variant":"MAIN"},)"
         R"({"hiRes":"https://m.example/s2.jpg","variant":"PT01"}],)"
         R"("Big":[{"hiRes":"https://m.example/b1.jpg","variant":"MAIN"},)"
         R"({"hiRes":"https://m.example/b2.jpg","variant":"PT01"},)"
         R"({"hiRes":"https://m.example/b1.jpg","variant":"PT02"}]}})") +
         R"(<div id="aplus"><img src="https://m.example/grey-pixel.gif" data-src="//m.example/a1.jpg">
<img src="data:image/gif;base64,R0lGODlhAQABAAAAACw="></div>
<div id="detailBullets_feature_div"><ul><li><span class="a-list-item"><span class="a-text-bold">Batteries
 &rlm; : &lrm; </span> <span>1 CR2032 &amp; more</span></span></li>
<li><span class="a-list-item"><span class="a-text-bold">Rank:</span> #1 in Kitchen</span></li></ul></div>)",
     R"({"title": "Mat 23.6\" x 6.9''", "mainPics": ["https://m.example/b1.jpg", "https://m.example/b2.jpg"],
         "skuNames": ["Small", "Big"],
         "skuPicThumbnails": ["https://m.example/s1.jpg", "https://m.example/b1.jpg"],
         "detailPics": ["https://m.example/a1.jpg"], "detailTextes": ["Batteries：1 CR2032 & more",
                                                                  "Rank：#1 in Kitchen"]})"},
    {"PinduoduoFourLineCellKeepsTwoLines", ShopSite::Pinduoduo, ScriptKind::Comments,
     R"(<script>window.rawData = {store: {goodsId: 7, mallId: 8}};</script>
<div id="goods-comments-list"><div class="pdd-list-container">)" +
         kPinduoduoCell + "<div>一行</div></div></div>",
     R"({"comments": ["王**\n很好用", ""], "pageNo": ""})"},
    {"PinduoduoCellOfLineBreaksKeepsAllButItsLastTwoLines", ShopSite::Pinduoduo,
     ScriptKind::Comments,
     R"(<script>window.rawData = {store: {goodsId: 7, mallId: 8}};</script>
<div id="goods-comments-list"><div class="pdd-list-container">
<div>王**<br>很好用<br>第二行<br>商家回复：谢谢<br>2024-03-05</div></div></div>)",
     R"({"comments": ["王**\n很好用\n第二行"]})"},
    {"PinduoduoWithoutGoodsDataNamesTheGoodsById",
     ShopSite::Pinduoduo,
     ScriptKind::Comments,
     R"(<script>window.rawData = {store: {goodsId: 7, mallId: 8}};</script>
<div id="goods-comments-list"><div class="pdd-list-container"></div></div>)",
     R"({"itemId": "7", "title": "拼多多商品ID_7", "shopId": "8",
         "itemUrl": "https://mobile.yangkeduo.com/goods.html?goods_id=7",
         "shopUrl": "https://mobile.yangkeduo.com/mall_page.html?mall_id=8"})",
     {"shopName", "sellerId", "soldTotalCount"}},
    {"PinduoduoWithGoodsDataTakesItsNames", ShopSite::Pinduoduo, ScriptKind::Comments,
     PinduoduoGoods("[]") +
         R"(<div id="goods-comments-list"><div class="pdd-list-container"></div></div>)",
     R"({"itemId": "31", "title": "杯", "shopId": "5", "sellerId": "4", "shopName": "店",
         "soldTotalCount": "已拼1件",
         "itemUrl": "https://mobile.yangkeduo.com/goods.html?goods_id=31"})"},
    {"PinduoduoWithoutCommentListFails", ShopSite::Pinduoduo, ScriptKind::Comments,
     R"(<script>window.rawData = {store: {goodsId: 7, mallId: 8}};</script>)", "null"},
    // A page without the shop's page data is no product page: the script says what it missed.
    {"Site1688WithoutPageDataNamesIt",
     ShopSite::Site1688,
     ScriptKind::Product,
     "<p>no offer</p>",
     R"({"noProductData": "__INIT_DATA.globalData"})",
     {"itemId", "title"}},
    {"Site1688WithoutOfferIdGivesUndefined",
     ShopSite::Site1688,
     ScriptKind::Product,
     R"(<script>window.__INIT_DATA = {globalData: {images: [], tempModel: {}}};</script>)",
     R"({"itemId": "undefined", "sellerId": "undefined", "descVideoSrc": "", "detailTextes": [],
         "mainPics": []})",
     {"price", "title"}},
    // A sales count and a price the shop sends as numbers become their decimal text; null and
    // missing stay as they came.
    {"Site1688NumbersBecomeTheirText", ShopSite::Site1688, ScriptKind::Product,
     Offer1688("saledCount: 2100", "price: 12.5"),
     R"({"soldTotalCount": "2100", "price": "12.5"})"},
    {"Site1688NullsStayNull", ShopSite::Site1688, ScriptKind::Product,
     Offer1688("saledCount: null", "price: null"), R"({"soldTotalCount": null, "price": null})"},
    {"Site1688MissingStaysMissing",
     ShopSite::Site1688,
     ScriptKind::Product,
     Offer1688("offerTitle: \"t\"", "currency: 1"),
     R"({"title": "t"})",
     {"soldTotalCount", "price"}},
    {"Site1688CommentsTakeTheSalesCountAsText", ShopSite::Site1688, ScriptKind::Comments,
     Offer1688("saledCount: 35", "price: 1"), R"({"soldTotalCount": "35", "comments": []})"},
    {"AliExpressNumbersBecomeTheirText", ShopSite::AliExpress, ScriptKind::Product,
     R"(<script>window.runParams = {data: {imageComponent: {imagePathList: []},
  productInfoComponent: {idStr: "9"}, metaDataComponent: {title: "t"}, extraComponent: {},
  bannerComponent: {dailyBannerInfo: {price: 7.99}}, tradeComponent: {formatTradeCount: 1000}}};
</script>)",
     R"({"price": "7.99", "soldTotalCount": "1000", "itemId": "9"})"},
    {"AliExpressWithoutPageDataNamesIt",
     ShopSite::AliExpress,
     ScriptKind::Product,
     "<p>no item</p>",
     R"({"noProductData": "runParams.data"})",
     {"itemId", "title"}},
    {"AlibabaWithoutPageDataNamesIt",
     ShopSite::Alibaba,
     ScriptKind::Product,
     "<p>no item</p>",
     R"({"noProductData": "detailData.globalData"})",
     {"itemId", "title"}},
    // A goods page seen without a login: no goods, and data that say a login is needed.
    {"PinduoduoNeedingLoginIsALoginWall",
     ShopSite::Pinduoduo,
     ScriptKind::Product,
     R"(<script>window.rawData = {store: {goodsId: 7, initDataObj: {needLogin: true}}};</script>)",
     R"({"loginWall": "needLogin"})",
     {"itemId", "title"}},
    // Data still on their way: nothing to read yet.
    {"PinduoduoWithoutPageDataIsNotReadyYet", ShopSite::Pinduoduo, ScriptKind::Product,
     "<p>loading</p>", "null"},
    // JD: a page without the comment summary, the price or the ware answer loses only those.
    // The ware answer is waited for while the page is young (it comes after the page)...
    {"JdWaitsForTheWareAnswerWhileThePageIsYoung", ShopSite::JD, ScriptKind::Product,
     R"(<script>var pageConfig = {product: {skuid: 7, mainSkuId: "8", name: "耳机",
  imageList: ["jfs/a.jpg"]}};</script>)",
     "null"},
    // ...and 10 s after the page began to load, the product is taken without it.
    {"JdWithoutCommentSummaryPriceOrWareAnswer",
     ShopSite::JD,
     ScriptKind::Product,
     R"(<script>performance.now = function () { return 10000; };
  var pageConfig = {product: {skuid: 7, mainSkuId: "8", name: " 耳机&amp;线 ",
  href: "//item.jd.com/7.html", imageList: ["jfs/a.jpg"]}};</script>)",
     R"({"itemId": "8", "title": "耳机&线", "itemUrl": "https://item.jd.com/7.html",
         "mainPics": ["https://img10.360buyimg.com/n0/jfs/a.jpg"]})",
     {"price", "soldTotalCount", "shopName", "shopUrl"}},
    // AliExpress: the subject rather than the meta title, the price component's price, the
    // data's property lines, whole addresses, page text decoded and trimmed.
    {"AliExpressReadsTheDataWhereThePageBlocksAreMissing", ShopSite::AliExpress,
     ScriptKind::Product,
     R"(<script>window.runParams = {data: {imageComponent: {imagePathList: ["//ae01.alicdn.com/kf/a.jpg"]},
  productInfoComponent: {idStr: "9", subject: "Mug &#39;Big&#39;‎ "},
  metaDataComponent: {title: "Mug|Cups|   - AliExpress"},
  extraComponent: {detailPageUrl: "//www.aliexpress.com/item/9.html"},
  priceComponent: {discountPrice: {actCurrencyFormatPrice: "US $1.50"},
    origPrice: {multiCurrencyFormatPrice: "US $3.00"}},
  sellerComponent: {storeName: "Shop", storeURL: "//www.aliexpress.com/store/1"},
  productPropComponent: {props: [{attrName: "Material ", attrValue: "‏Ceramic"}]},
  skuComponent: {productSKUPropertyList: [{skuPropertyValues: [
    {propertyValueName: "Rojo", propertyValueDisplayName: "Red Cup", skuPropertyImagePath: "//ae01.alicdn.com/kf/r.jpg"},
    {propertyValueName: "Azul", propertyValueDisplayName: "Red Cup", skuPropertyImagePath: "//ae01.alicdn.com/kf/b.jpg"}]}]}}};
</script><div id="product-description"><img src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" data-src="//ae01.alicdn.com/kf/d.jpg">
<img src="data:image/gif;base64,R0lGODlhAQABAAAAACw="></div>)",
     R"x({"title": "Mug 'Big'", "price": "US $1.50", "mainPics": ["https://ae01.alicdn.com/kf/a.jpg"],
         "itemUrl": "https://www.aliexpress.com/item/9.html",
         "shopUrl": "https://www.aliexpress.com/store/1",
         "detailTextes": ["Material：Ceramic"], "skuNames": ["Red Cup", "Red Cup (2)"],
         "skuPicThumbnails": ["https://ae01.alicdn.com/kf/r.jpg", "https://ae01.alicdn.com/kf/b.jpg"],
         "detailPics": ["https://ae01.alicdn.com/kf/d.jpg"]})x"},
    // Alibaba today: the module found by its module name, the active tab's review list.
    {"AlibabaReviewsOfTheActiveTabByModuleName", ShopSite::Alibaba, ScriptKind::Comments,
     R"(<div data-module-name="module_title" class="module_title"><h1> Mug &amp; Lid </h1></div>
<div data-module-name="module_review" class="module_review">
<div role="tabpanel" data-state="inactive" hidden><div class="product-review-list">
<div><div>hidden</div></div></div></div>
<div role="tabpanel" data-state="active"><div class="product-review-list">
<div><div><div>E***r</div><div>United States</div></div><div>Jan 10, 2026</div>
<div>Great&nbsp;mug</div><div><span>Helpful (0)</span></div></div>
<div><div>A***b</div><div>Fine</div></div></div></div></div>)",
     R"({"comments": ["E***r\nUnited States\nJan 10, 2026\nGreat mug\n", "A***b\nFine\n"],
         "title": "Mug & Lid"})"},
    {"AliExpressCommentsWithoutPopUpTakeThePageCards", ShopSite::AliExpress, ScriptKind::Comments,
     R"(<script>window.runParams = {data: {productInfoComponent: {idStr: "9"},
  metaDataComponent: {title: "t"}, extraComponent: {}}};</script>
<div class="ae-evaluateList-box"><div class="ae-evaluateList-card">
<div class="ae-evaluateList-card-content"> fine </div></div></div>)",
     R"({"comments": ["fine\n"], "pageNo": "", "itemId": "9"})"},
};

// Lets gtest name a failing case by its name instead of printing the struct's bytes.
void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

// The fixture supplies the site_ and host_ used below.
class MarketplaceScriptTest : public testing::PageInViewTest<::testing::TestWithParam<ScriptCase>> {
};

// Serves the case's page, loads it in the view, runs the site's script for the case's kind and
// checks the JSON it returns; only the listed members are compared, so other members the script
// adds never fail a case.
TEST_P(MarketplaceScriptTest, GivesTheExpectedMembers) {
  const ScriptCase& c = GetParam();
  // Wraps the case's body in a full document declaring UTF-8, matching the content type served
  // below, so the non-ASCII text in the cases reaches the script intact.
  std::string page = "<!doctype html><html><head><meta charset=\"utf-8\"></head><body>" + c.page +
                     "</body></html>";
  // Replaces every {origin}, searching from the start each time; 8 is the length of {origin}, and
  // the origin text holds no brace, so the loop ends.
  for (std::size_t at; (at = page.find("{origin}")) != std::string::npos;) {
    page.replace(at, 8, site_.Origin());
  }
  // Status stays at Page's default of 200.
  site_.Serve("/page.html", {"text/html; charset=utf-8", page});
  // Asserted, since running the script on a page that did not load would test nothing.
  ASSERT_TRUE(NavigateAndWait(*host_, site_.Address("/page.html")));

  // Empty means no embedded script exists for this site and kind, which fails the case rather than
  // skipping it.
  const std::string_view script = EmbeddedScriptText(c.site, c.kind);
  ASSERT_FALSE(script.empty()) << c.name;
  const std::optional<ScriptResult> result = RunScriptAndWait(*host_, std::string(script));
  ASSERT_TRUE(result.has_value());
  // Even the cases expecting null need a zero code: there a script fails by returning null, not by
  // raising an error.
  ASSERT_EQ(result->errorCode, 0);
  // Here the whole result must be the text null: no image block, no comment list, no page data
  // yet, or a JD page younger than 10 s without its ware answer; the later JD case overrides
  // performance.now to return 10000, so the page counts as 10 s old and the product is taken
  // without it.
  if (c.expected == "null") {
    EXPECT_EQ(result->json, "null");
    return;
  }
  // A parse error throws, which gtest reports as a failure of this test.
  const nlohmann::json actual = nlohmann::json::parse(result->json);
  const nlohmann::json expected = nlohmann::json::parse(c.expected);
  for (const auto& [member, value] : expected.items()) {
    // Asserted, since reading a missing member from the const json on the next line is not
    // allowed.
    ASSERT_TRUE(actual.contains(member)) << member << " missing from " << result->json;
    // JSON values compare with their types, so the text "2100" and the number 2100 differ, which
    // is what lets Site1688NumbersBecomeTheirText prove the conversion; a member expected as null
    // must be present and null, unlike the members listed in absent.
    EXPECT_EQ(actual[member], value) << member;
  }
  // The cases that report missing page data or a login wall list itemId and title here, showing
  // the script returned only the marker and no partial product.
  for (const std::string& member : c.absent) {
    EXPECT_FALSE(actual.contains(member)) << member << " in " << result->json;
  }
}

// ValuesIn runs one test per entry of kCases, named after its name member.
INSTANTIATE_TEST_SUITE_P(MarketplaceScripts, MarketplaceScriptTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace trawlbox
