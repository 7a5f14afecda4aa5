function getAlibabaComment() {
  var result = {};

  // The review module has several tabs; only the active one counts.
  var current = document.body.querySelector(
      "div.module_review div.detail-next-tabs-tabpane.active button.detail-next-current ");
  if (current) result.pageNo = current.innerText;

  result.comments = [];
  var items = document.body.querySelectorAll(
      'div[class="module_review"] div[class*="detail-next-tabs-tabpane"][class*="active"] ' +
      'div[class="review-item"]');
  for (var i = 0; i < items.length; i++) {
    result.comments.push(trawlbox.commentOf(items[i], [
      {selector: "div.avatar-info", blanks: "  "},
      {selector: "div.review-info"},
    ]));
  }

  trawlbox.shop.addIdentity(result);
  return result;
}
getAlibabaComment();
