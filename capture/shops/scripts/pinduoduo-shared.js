// Shared by the Pinduoduo scripts.
trawlbox.shop = {
  // A member as the page shows it: a number as its decimal text, text with its character
  // references decoded and direction marks and padding trimmed.
  text: function (value) {
    return trawlbox.shownPageText(trawlbox.shownText(value));
  },

  // A whole address: a protocol-relative one gets "https:".
  address: function (value) {
    return trawlbox.wholeAddress(value);
  },

  // The mobile site's goods page and shop page.
  goodsAddress: function (goodsId) {
    return "https://mobile.yangkeduo.com/goods.html?goods_id=" + goodsId;
  },
  mallAddress: function (mallId) {
    return "https://mobile.yangkeduo.com/mall_page.html?mall_id=" + mallId;
  },
};
