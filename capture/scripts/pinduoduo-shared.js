// Shared by the Pinduoduo scripts.
trawlbox.shop = {
  // The mobile site's goods page and shop page.
  goodsAddress: function (goodsId) {
    return "https://mobile.yangkeduo.com/goods.html?goods_id=" + goodsId;
  },
  mallAddress: function (mallId) {
    return "https://mobile.yangkeduo.com/mall_page.html?mall_id=" + mallId;
  },
};
