// Shared by the AliExpress scripts.
trawlbox.shop = {
  // The product's and the store's identity, price and sales, from the page's own data.
  addIdentity: function (result) {
    var data = runParams.data;
    result.shopName = data?.sellerComponent?.storeName;
    result.sellerNick = data?.sellerComponent?.storeName;
    result.shopUrl = data?.sellerComponent?.storeURL;
    result.itemId = data?.productInfoComponent.idStr + "";
    result.shopId = data?.sellerComponent?.storeNum + "";
    result.title = data?.metaDataComponent.title;
    result.itemUrl = data?.extraComponent.detailPageUrl;
    result.price = trawlbox.shownText(data?.bannerComponent?.dailyBannerInfo?.price);
    result.soldTotalCount = trawlbox.shownText(data?.tradeComponent?.formatTradeCount);
    result.sellerId = data?.sellerComponent?.companyId + "";
  },
};
