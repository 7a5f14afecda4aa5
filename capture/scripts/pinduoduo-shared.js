// Shared by the Pinduoduo scripts.
trawlbox.shop = {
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

  // The mobile site's goods page and shop page.
  goodsAddress: function (goodsId) {
    return "https://mobile.yangkeduo.com/goods.html?goods_id=" + goodsId;
  },
  mallAddress: function (mallId) {
    return "https://mobile.yangkeduo.com/mall_page.html?mall_id=" + mallId;
  },
};
