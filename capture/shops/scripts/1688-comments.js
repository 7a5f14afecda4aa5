function get1688Comment() {
  var result = {};

  var current = document.body.querySelector("div.pagination-wrapper button.next-current");
  if (current) result.pageNo = current.innerText;

  result.comments = [];
  var items = document.body.querySelectorAll(
      'div[class="evaluate-list"] div[class="evaluate-item"]');
  for (var i = 0; i < items.length; i++) {
    result.comments.push(trawlbox.commentOf(items[i], [
      {selector: "div.user-info", blanks: "  "},
      {selector: "div.deal-info", blanks: "  "},
      {selector: "div.evaluate-desc"},
      {selector: "div.evaluate-explanation"},
    ]));
  }

  trawlbox.shop.addIdentity(result);
  return result;
}
get1688Comment();
