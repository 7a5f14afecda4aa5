// Shared by the AliExpress scripts.
trawlbox.shop = {
  // The page's product data; null when the page carries none.
  data: function () {
    if (typeof runParams == "undefined" || runParams == null) return null;
    var data = runParams.data;
    return data != null && typeof data == "object" ? data : null;
  },

  // A member as the page shows it: a number as its decimal text, text with its character
  // references decoded and direction marks and padding trimmed.
  text: function (value) {
    return trawlbox.shownPageText(trawlbox.shownText(value));
  },

  // A whole address: a protocol-relative one gets "https:".
  address: function (value) {
    return trawlbox.wholeAddress(value);
  },

  // The price the page shows: the day's banner price, else the price component's current
  // (activity) price, else its regular price, each in the visitor's currency.
  price: function (data) {
    var banner = data?.bannerComponent?.dailyBannerInfo?.price;
    if (banner != null) return trawlbox.shop.text(banner);
    var prices = data?.priceComponent;
    var shown = prices?.discountPrice?.actCurrencyFormatPrice ??
        prices?.origPrice?.multiCurrencyFormatPrice ?? prices?.origPrice?.currencyFormatPrice;
    return shown != null ? trawlbox.shop.text(shown) : undefined;
  },

  // The product's and the store's identity, price and sales, from the page's own data. The
  // title is the product's subject; the page's meta title (which carries the site's suffix)
  // only when there is none.
  addIdentity: function (result) {
    var data = trawlbox.shop.data();
    var text = trawlbox.shop.text;
    result.shopName = text(data?.sellerComponent?.storeName);
    result.sellerNick = text(data?.sellerComponent?.storeName);
    result.shopUrl = trawlbox.shop.address(data?.sellerComponent?.storeURL);
    result.itemId = data?.productInfoComponent?.idStr + "";
    result.shopId = data?.sellerComponent?.storeNum + "";
    result.title = text(data?.productInfoComponent?.subject ?? data?.metaDataComponent?.title);
    result.itemUrl = trawlbox.shop.address(data?.extraComponent?.detailPageUrl);
    result.price = trawlbox.shop.price(data);
    result.soldTotalCount = text(data?.tradeComponent?.formatTradeCount);
    result.sellerId = data?.sellerComponent?.companyId + "";
  },

  // The picture address an img element stands for: its src when that is a whole "http"
  // address, unless the element keeps its real picture in data-src or data-lazy-src (the src
  // is then a placeholder, and the real address is taken, made whole). Missing otherwise.
  pictureOf: function (image) {
    var src = image.getAttribute("src");
    if (src == null) return undefined;
    var lazy = image.getAttribute("data-src") ?? image.getAttribute("data-lazy-src");
    if (lazy != null && lazy.trim() != "" && !lazy.trim().startsWith("data:")) {
      lazy = trawlbox.shop.address(lazy);
      return lazy.startsWith("http") ? lazy : undefined;
    }
    return src.startsWith("http") ? src : undefined;
  },
};
