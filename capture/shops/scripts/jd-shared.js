// Shared by the JD scripts.
trawlbox.shop = {
  // The page's product configuration; null when the page carries none.
  product: function () {
    if (typeof pageConfig == "undefined" || pageConfig == null) return null;
    return pageConfig.product != null && typeof pageConfig.product == "object" ?
        pageConfig.product : null;
  },

  // The ware business answer, once the page has it; null before.
  ware: function () {
    return typeof jingdong_config == "undefined" ? null : jingdong_config;
  },

  // Whether the page is not ready yet because the ware business answer (title, shop), which
  // comes after the page, has not come: until 10 s after the page began to load; after that
  // the page is taken without the answer's fields.
  waitingForWare: function () {
    return trawlbox.shop.ware() == null && performance.now() < 10000;
  },

  // A whole address: a protocol-relative one gets "https:".
  address: function (value) {
    return trawlbox.wholeAddress(value);
  },

  // A member as the page shows it: a number as its decimal text, text with its character
  // references decoded and direction marks and padding trimmed.
  text: function (value) {
    return trawlbox.shownPageText(trawlbox.shownText(value));
  },

  // A member the shop sends as text or number, as text; missing (not the text "undefined")
  // when the page has none.
  shownId: function (value) {
    return value == null ? undefined : value + "";
  },

  // The product's and the seller's identity, price and sales, from the page's own product
  // data and the ware business answer; the title falls back to the page's product name. A
  // member the page lacks costs only its own field.
  addIdentity: function (result) {
    var product = trawlbox.shop.product();
    var ware = trawlbox.shop.ware();
    var text = trawlbox.shop.text;
    result.shopId = product?.shopId + "";
    result.itemId = product?.mainSkuId + "";
    var title = ware?.wareInfo?.wareInfoMap?.product_name;
    result.title = text(title != null && title !== "" ? title : product?.name);
    result.itemUrl = trawlbox.shop.address(product?.href);
    result.price = trawlbox.shop.shownId(product?.jp);
    result.soldTotalCount = trawlbox.shownText(product?.commentMeta?.CommentCountStr);
    result.sellerId = product?.venderId + "";
    result.sellerNick = text(ware?.wareInfo?.wareInfoMap?.shop_name);
    result.shopName = text(ware?.wareInfo?.wareInfoMap?.shop_name);
    result.shopUrl = trawlbox.shop.address(ware?.shopUrl);
  },
};
