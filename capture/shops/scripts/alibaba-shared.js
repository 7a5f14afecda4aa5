// Shared by the Alibaba scripts. Pages of some years ago carry the product in the page global
// `detailData`; today's pages are rendered without it, and their parts are found by the module
// names they mark them with (data-module-name="module_title" and so on).
trawlbox.shop = {
  // The page's product data; null when the page carries none.
  globalData: function () {
    if (typeof detailData == "undefined" || detailData == null) return null;
    return detailData.globalData != null && typeof detailData.globalData == "object" ?
        detailData.globalData : null;
  },

  // The first element of the module of that name (data-module-name), or null.
  module: function (name) {
    return document.body.querySelector('[data-module-name="' + name + '"]');
  },

  // A member as the page shows it: a number as its decimal text, text with its character
  // references decoded and direction marks and padding trimmed.
  text: function (value) {
    return trawlbox.shownPageText(trawlbox.shownText(value));
  },

  // The text an element shows, trimmed; missing without the element.
  textOf: function (element) {
    return element ? trawlbox.shop.text(element.textContent) : undefined;
  },

  // A whole address: a protocol-relative one gets "https:".
  address: function (value) {
    return trawlbox.wholeAddress(value);
  },

  // The picture address an img element stands for: its src, unless that is a placeholder (a
  // data address, or an element whose real picture waits in data-src or data-lazy-src).
  // Missing when it has none.
  pictureOf: function (image) {
    var lazy = image.getAttribute("data-src") ?? image.getAttribute("data-lazy-src");
    var src = image.getAttribute("src");
    if (lazy != null && lazy.trim() != "" && !lazy.trim().startsWith("data:")) src = lazy;
    if (src == null) return undefined;
    src = trawlbox.shop.address(src);
    return src.startsWith("http") ? src : undefined;
  },

  // The product id of today's pages: the number the page address ends with.
  pageProductId: function () {
    var found = /_(\d+)\.html?$/.exec(location.pathname);
    return found ? found[1] : undefined;
  },

  // The product's and the seller's identity, from the page's own data; what the data do not
  // give, from the page's modules (title, company).
  addIdentity: function (result) {
    var globalData = trawlbox.shop.globalData();
    var text = trawlbox.shop.text;
    var company = document.body.querySelector(
        '[data-module-name="module_company"] .company-name a');
    result.itemId = (globalData?.product?.productId ?? trawlbox.shop.pageProductId()) + "";
    result.title = text(globalData?.product?.subject) ??
        trawlbox.shop.textOf(document.body.querySelector('[data-module-name="module_title"] h1'));
    result.sellerId = globalData?.seller?.aliMemberId + "";
    result.sellerNick = text(globalData?.seller?.contactName);
    result.shopId = globalData?.seller?.companyId + "";
    result.shopName = text(globalData?.seller?.companyName) ?? trawlbox.shop.textOf(company);
    result.itemUrl = trawlbox.shop.address(globalData?.seo?.globalSeoUrl?.english) ??
        (globalData == null ? location.href : undefined);
    result.shopUrl = trawlbox.shop.address(globalData?.seller?.homeUrl) ??
        (company ? trawlbox.shop.address(company.getAttribute("href")) : undefined);
  },
};
