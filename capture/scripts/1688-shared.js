// Shared by the 1688 scripts.
trawlbox.shop = {
  // The page's offer data; null when the page carries none.
  pageData: function () {
    if (typeof __INIT_DATA == "undefined" || __INIT_DATA == null) return null;
    return typeof __INIT_DATA == "object" && __INIT_DATA.globalData != null ? __INIT_DATA : null;
  },

  // Text as the page shows it: character references decoded, direction marks (U+200E,
  // U+200F) and blanks trimmed from both ends. Numbers become their decimal text; anything
  // else stays as it is.
  text: function (value) {
    if (typeof value == "number") return String(value);
    if (typeof value != "string") return value;
    if (value.indexOf("&") >= 0) {
      var decoder = document.createElement("textarea");
      decoder.innerHTML = value;
      value = decoder.value;
    }
    return value.replace(/^[\s\u200E\u200F]+|[\s\u200E\u200F]+$/g, "");
  },

  // A whole address: a protocol-relative one ("//host/...") gets "https:" in front.
  address: function (value) {
    if (typeof value != "string") return value;
    value = value.trim();
    return value.startsWith("//") ? "https:" + value : value;
  },

  // The offer's and the seller's identity and sales, from the page's own data.
  addIdentity: function (result) {
    var data = trawlbox.shop.pageData();
    var offer = data?.globalData?.tempModel;
    var text = trawlbox.shop.text;
    result.itemId = offer?.offerId + "";
    result.title = text(offer?.offerTitle);
    result.soldTotalCount = trawlbox.shownText(offer?.saledCount);
    result.sellerId = offer?.sellerUserId + "";
    result.sellerNick = text(offer?.sellerLoginId);
    result.shopId = offer?.sellerMemberId + "";
    result.shopName = text(offer?.companyName);
    result.itemUrl = trawlbox.shop.address(data?.globalData?.qrCode);
    result.shopUrl = trawlbox.shop.address(data?.globalData?.offerBaseInfo?.sellerWinportUrl);
  },
};
