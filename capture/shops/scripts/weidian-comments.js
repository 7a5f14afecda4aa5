function getWeiDianComment() {
  var result = {};
  // The comment page has no pager: one file per product.
  result.pageNo = "";

  // Each empty line of the rendered comment is dropped: pairs of line feeds become one.
  result.comments = [];
  var comments = document.body.querySelectorAll(
      'div[class*="c-comment"][class*="comment-item"]');
  for (var i = 0; i < comments.length; i++) {
    result.comments.push(comments[i].innerText.replace(/\n\n/g, "\n"));
  }

  result.itemId = weidian_sku_config.result?.itemId + "";
  result.title = weidian_sku_config.result?.itemTitle;
  var shopName = document.body.querySelector("div.shop-toggle-header-name");
  if (shopName) result.shopName = shopName.textContent;
  return result;
}
getWeiDianComment();
