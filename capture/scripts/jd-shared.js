// Shared by the JD scripts.
trawlbox.shop = {
  // The product's and the seller's identity, price and sales, from the page's own product
  // data and the ware business answer; the title falls back to the page's product name.
  addIdentity: function (result) {
    result.shopId = pageConfig?.product?.shopId + "";
    result.itemId = pageConfig?.product?.mainSkuId + "";
    var title = jingdong_config?.wareInfo?.wareInfoMap?.product_name;
    result.title = title != null && title !== "" ? title : pageConfig?.product?.name;
    result.itemUrl = pageConfig?.product?.href;
    result.price = pageConfig?.product?.jp + "";
    result.soldTotalCount = trawlbox.shownText(pageConfig?.product?.commentMeta.CommentCountStr);
    result.sellerId = pageConfig?.product?.venderId + "";
    result.sellerNick = jingdong_config?.wareInfo?.wareInfoMap?.shop_name;
    result.shopName = jingdong_config?.wareInfo?.wareInfoMap?.shop_name;
    result.shopUrl = jingdong_config?.shopUrl;
  },
};
