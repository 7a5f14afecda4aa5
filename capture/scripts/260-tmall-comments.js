function getTmallComment() {
  var result = {};
  // The page number of the last comment list request the page made; it exists only once the
  // page has asked for a page of comments. A number 0 (or none) is kept as it came.
  var pageNum = tmall_review_page?.pageNum;
  result.pageNo = pageNum ? pageNum + "" : pageNum;

  result.comments = [];
  var comments = document.body.querySelectorAll('#root div[class^="Comment--root--"]');
  for (var i = 0; i < comments.length; i++) {
    result.comments.push(comments[i].innerText.replace(/\u00A0/g, " "));
  }

  var data = tmall_config.data;
  result.itemId = data?.item?.itemId + "";
  result.title = data?.item?.title;
  result.itemUrl = data?.item?.qrCode;
  var price = data?.componentsVO?.priceVO?.price;
  if (price?.priceText != null) {
    result.price = price.priceText + (price.priceDesc ?? "");
  }
  var extraPrice = data?.componentsVO?.priceVO?.extraPrice;
  if (extraPrice != null) {
    result.price = extraPrice.priceText + (extraPrice.priceDesc ?? "");
  }
  result.soldTotalCount = data?.componentsVO?.titleVO?.salesDesc;
  result.sellerId = data?.seller?.sellerId + "";
  result.sellerNick = data?.seller?.sellerNick;
  result.shopId = data?.seller?.shopId + "";
  result.shopName = data?.seller?.shopName;
  return result;
}
getTmallComment();
