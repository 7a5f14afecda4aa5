function getAlibabaComment() {
  var result = {};

  // One comment from the parts found inside its element, each followed by a line feed:
  // "joined" parts have their line feeds replaced by `blanks`, all are trimmed.
  function commentOf(element, parts) {
    var text = "";
    for (var i = 0; i < parts.length; i++) {
      var part = element.querySelector(parts[i].selector);
      if (!part) continue;
      var partText = part.innerText;
      if (parts[i].blanks != null) partText = partText.replace(/\n/g, parts[i].blanks);
      text += partText.trim() + "\n";
    }
    return text.replace(/\u00A0/g, " ");
  }

  // The review module has several tabs; only the active one counts.
  var current = document.body.querySelector(
      "div.module_review div.detail-next-tabs-tabpane.active button.detail-next-current ");
  if (current) result.pageNo = current.innerText;

  result.comments = [];
  var items = document.body.querySelectorAll(
      'div[class="module_review"] div[class*="detail-next-tabs-tabpane"][class*="active"] ' +
      'div[class="review-item"]');
  for (var i = 0; i < items.length; i++) {
    result.comments.push(commentOf(items[i], [
      {selector: "div.avatar-info", blanks: "  "},
      {selector: "div.review-info"},
    ]));
  }

  var globalData = detailData.globalData;
  result.itemId = globalData?.product?.productId + "";
  result.title = globalData?.product?.subject;
  result.sellerId = globalData?.seller?.aliMemberId + "";
  result.sellerNick = globalData?.seller?.contactName;
  result.shopId = globalData?.seller?.companyId + "";
  result.shopName = globalData?.seller?.companyName;
  result.itemUrl = detailData?.globalData.seo.globalSeoUrl.english;
  result.shopUrl = globalData?.seller?.homeUrl;
  return result;
}
getAlibabaComment();
