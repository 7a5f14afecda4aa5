// Shared by the 1688 scripts.
trawlbox.shop = {
  // The page's offer data; null when the page carries none.
  pageData: function () {
    if (typeof __INIT_DATA == "undefined" || __INIT_DATA == null) return null;
    return typeof __INIT_DATA == "object" && __INIT_DATA.globalData != null ? __INIT_DATA : null;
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
