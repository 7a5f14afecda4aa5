function getTaobaoComment() {
  var result = {};
  result.pageNo = "1";
  var current = document.body.querySelector("li.pg-current");
  if (current) result.pageNo = current.innerText;

  result.comments = [];
  var reviews = document.body.querySelectorAll("div.review-details");
  for (var i = 0; i < reviews.length; i++) {
    result.comments.push(reviews[i].innerText.replace(/\u00A0/g, " "));
  }

  result.qrcodeImgUrl = g_config.qrcodeImgUrl;
  result.itemId = g_config.itemId + "";
  result.title = g_config?.idata?.item?.title;
  result.soldTotalCount = trawlbox.shownText(g_config.soldTotalCount);
  result.sellerId = g_config.sellerId + "";
  result.sellerNick = g_config.sellerNick;
  result.shopId = g_config.shopId + "";
  result.shopName = g_config.shopName;
  result.shopAge = g_config?.idata?.seller?.shopAge;
  return result;
}
getTaobaoComment();
