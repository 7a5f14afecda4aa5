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

  // Today's review module: the active tab panel's review list, one child per review; the
  // review's lines as the page shows them, without its "Helpful (n)" counter and the product
  // card's link text.
  if (result.comments.length == 0) {
    var reviews = document.body.querySelectorAll(
        '[data-module-name="module_review"] [role="tabpanel"][data-state="active"] ' +
        '.product-review-list > div');
    for (var i = 0; i < reviews.length; i++) {
      var lines = (reviews[i].innerText ?? "").replace(/\u00A0/g, " ").split("\n");
      var kept = [];
      for (var j = 0; j < lines.length; j++) {
        var line = trawlbox.shop.text(lines[j]);
        if (line == "" || /^Helpful \(\d+\)$/.test(line) || line == "See product details") continue;
        kept.push(line);
      }
      if (kept.length > 0) result.comments.push(kept.join("\n") + "\n");
    }
  }

  trawlbox.shop.addIdentity(result);
  return result;
}
getAlibabaComment();
