function getAliexpressComment() {
  var result = {};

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
    result.comments.push(trawlbox.commentOf(cards[i], [
      {selector: "div.ae-evaluateList-card-name", blanks: "  "},
      {selector: "div.ae-evaluateList-card-title", blanks: "  "},
      {selector: "div.ae-evaluateList-card-content"},
      {selector: "div.ae-evaluateList-card-date"},
    ]));
  }

  trawlbox.shop.addIdentity(result);
  return result;
}
getAliexpressComment();
