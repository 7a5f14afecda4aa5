function get1688Comment() {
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

  var current = document.body.querySelector("div.pagination-wrapper button.next-current");
  if (current) result.pageNo = current.innerText;

  result.comments = [];
  var items = document.body.querySelectorAll(
      'div[class="evaluate-list"] div[class="evaluate-item"]');
  for (var i = 0; i < items.length; i++) {
    result.comments.push(commentOf(items[i], [
      {selector: "div.user-info", blanks: "  "},
      {selector: "div.deal-info", blanks: "  "},
      {selector: "div.evaluate-desc"},
      {selector: "div.evaluate-explanation"},
    ]));
  }

  var offer = __INIT_DATA?.globalData?.tempModel;
  result.itemId = offer?.offerId + "";
  result.title = offer?.offerTitle;
  result.soldTotalCount = offer?.saledCount;
  result.sellerId = offer?.sellerUserId + "";
  result.sellerNick = offer?.sellerLoginId;
  result.shopId = offer?.sellerMemberId + "";
  result.shopName = offer?.companyName;
  result.itemUrl = __INIT_DATA?.globalData?.qrCode;
  result.shopUrl = __INIT_DATA?.globalData?.offerBaseInfo?.sellerWinportUrl;
  return result;
}
get1688Comment();
