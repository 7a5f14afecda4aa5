function getJingDongComment() {
  if (trawlbox.shop.waitingForWare()) return null;
  var result = {};
  var current = document.body.querySelector("div.comments-list a.ui-page-curr");
  if (current) result.pageNo = current.innerText;

  // A comment is built from its parts, each on a line of its own: the user column (its lines
  // joined by four blanks), the comment, the order details and the shop's reply.
  result.comments = [];
  var comments = document.body.querySelectorAll(
      'div[class*="comments-list"] div[class*="comment-item"]');
  for (var i = 0; i < comments.length; i++) {
    result.comments.push(trawlbox.commentOf(comments[i], [
      {selector: "div.user-column", blanks: "    "},
      {selector: "p.comment-con"},
      {selector: "div.order-info"},
      {selector: "div.recomment-con"},
    ]));
  }

  trawlbox.shop.addIdentity(result);
  return result;
}
getJingDongComment();
