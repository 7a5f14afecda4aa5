function getJingDongComment() {
  var result = {};
  var current = document.body.querySelector("div.comments-list a.ui-page-curr");
  if (current) result.pageNo = current.innerText;

  // A comment is built from its parts, each on a line of its own: the user column (its lines
  // joined by four blanks), the comment, the order details and the shop's reply.
  result.comments = [];
  var comments = document.body.querySelectorAll(
      'div[class*="comments-list"] div[class*="comment-item"]');
  for (var i = 0; i < comments.length; i++) {
    var text = "";
    text += part(comments[i], "div.user-column", "    ");
    text += part(comments[i], "p.comment-con");
    text += part(comments[i], "div.order-info");
    text += part(comments[i], "div.recomment-con");
    result.comments.push(text.replace(/\u00A0/g, " "));
  }

  result.shopId = pageConfig?.product?.shopId + "";
  result.itemId = pageConfig?.product?.mainSkuId + "";
  var title = jingdong_config?.wareInfo?.wareInfoMap?.product_name;
  result.title = title != null && title !== "" ? title : pageConfig?.product?.name;
  result.itemUrl = pageConfig?.product?.href;
  result.price = pageConfig?.product?.jp + "";
  result.soldTotalCount = pageConfig?.product?.commentMeta.CommentCountStr;
  result.sellerId = pageConfig?.product?.venderId + "";
  result.sellerNick = jingdong_config?.wareInfo?.wareInfoMap?.shop_name;
  result.shopName = jingdong_config?.wareInfo?.wareInfoMap?.shop_name;
  result.shopUrl = jingdong_config?.shopUrl;
  return result;

  // One part of a comment followed by a line feed, or empty text when the comment lacks it.
  // With `joint` the part's lines are joined by it; the part is trimmed in either case.
  function part(comment, selector, joint) {
    var element = comment.querySelector(selector);
    if (!element) return "";
    var text = element.innerText;
    if (joint !== undefined) text = text.replace(/\n/g, joint);
    return text.trim() + "\n";
  }
}
getJingDongComment();
