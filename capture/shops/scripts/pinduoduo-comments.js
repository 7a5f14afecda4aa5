function getPinduoduoComment() {
  var result = {};
  result.pageNo = "";

  // A comment cell ends with a reply line and a date line; both are left out. WebKitGTK
  // ends the rendered text of a cell whose last child is a block with a line feed of its
  // own, which is no line of the cell: it goes first.
  result.comments = [];
  var list = document.body.querySelector("div#goods-comments-list div.pdd-list-container");
  for (var i = 0; i < list.children.length; i++) {
    var text = list.children[i].innerText;
    if (text.endsWith("\n")) text = text.substring(0, text.length - 1);
    text = text.substring(0, text.lastIndexOf("\n"));
    text = text.substring(0, text.lastIndexOf("\n"));
    result.comments.push(text);
  }

  var store = rawData.store;
  result.itemId = store.goodsId + "";
  result.title = "拼多多商品ID_" + result.itemId;
  result.shopId = store.mallId + "";
  if (store.initDataObj?.goods != null) {
    result.itemId = store.initDataObj.goods.goodsID + "";
    result.title = store.initDataObj.goods.goodsName;
    result.soldTotalCount = trawlbox.shownText(store.initDataObj.mall.salesTip);
    result.shopId = store.initDataObj.mall.mallId + "";
    result.sellerId = store.initDataObj.goods.brandId + "";
    result.shopName = store.initDataObj.mall.mallName;
  }
  result.itemUrl = trawlbox.shop.goodsAddress(result.itemId);
  result.shopUrl = trawlbox.shop.mallAddress(result.shopId);
  return result;
}
getPinduoduoComment();
