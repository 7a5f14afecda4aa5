// Shared by the 1688 scripts.
trawlbox.shop = {
  // The offer's and the seller's identity and sales, from the page's own data.
  addIdentity: function (result) {
    var offer = __INIT_DATA?.globalData?.tempModel;
    result.itemId = offer?.offerId + "";
    result.title = offer?.offerTitle;
    result.soldTotalCount = trawlbox.shownText(offer?.saledCount);
    result.sellerId = offer?.sellerUserId + "";
    result.sellerNick = offer?.sellerLoginId;
    result.shopId = offer?.sellerMemberId + "";
    result.shopName = offer?.companyName;
    result.itemUrl = __INIT_DATA?.globalData?.qrCode;
    result.shopUrl = __INIT_DATA?.globalData?.offerBaseInfo?.sellerWinportUrl;
  },
};
