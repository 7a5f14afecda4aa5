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

  result.pageNo = "";

  // The full list opens in a pop-up; without it, the cards shown on the page itself.
  var cards = document.body.querySelectorAll(
      'div[class="ae-all-list-pop"] div[class="ae-evaluateList-box"] ' +
      'div[class="ae-evaluateList-card"]');
  if (cards.length == 0) {
    cards = document.body.querySelectorAll(
        'div[class="ae-evaluateList-box"] div[class="ae-evaluateList-card"]');
  }
  result.comments = [];
  for (var i = 0; i < cards.length; i++) {
    result.comments.push(commentOf(cards[i], [
      {selector: "div.ae-evaluateList-card-name", blanks: "  "},
      {selector: "div.ae-evaluateList-card-title", blanks: "  "},
      {selector: "div.ae-evaluateList-card-content"},
      {selector: "div.ae-evaluateList-card-date"},
    ]));
  }

  var data = runParams.data;
  result.shopName = data?.sellerComponent?.storeName;
  result.sellerNick = data?.sellerComponent?.storeName;
  result.shopUrl = data?.sellerComponent?.storeURL;
  result.itemId = data?.productInfoComponent.idStr + "";
  result.shopId = data?.sellerComponent?.storeNum + "";
  result.title = data?.metaDataComponent.title;
  result.itemUrl = data?.extraComponent.detailPageUrl;
  result.price = data?.bannerComponent?.dailyBannerInfo?.price;
  result.soldTotalCount = data?.tradeComponent?.formatTradeCount;
  result.sellerId = data?.sellerComponent?.companyId + "";
  return result;
}
get1688Comment();
