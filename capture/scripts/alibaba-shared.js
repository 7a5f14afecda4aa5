// Shared by the Alibaba scripts.
trawlbox.shop = {
  // The product's and the seller's identity, from the page's own data.
  addIdentity: function (result) {
    var globalData = detailData.globalData;
    result.itemId = globalData?.product?.productId + "";
    result.title = globalData?.product?.subject;
    result.sellerId = globalData?.seller?.aliMemberId + "";
    result.sellerNick = globalData?.seller?.contactName;
    result.shopId = globalData?.seller?.companyId + "";
    result.shopName = globalData?.seller?.companyName;
    result.itemUrl = detailData?.globalData.seo.globalSeoUrl.english;
    result.shopUrl = globalData?.seller?.homeUrl;
  },
};
