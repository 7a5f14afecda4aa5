function getAmazonComment() {
  var result = {};

  // The pager shows no current number: its first item links to the previous page and its
  // last item to the next one, so the page shown lies between them.
  var previous = "0";
  var next = "0";
  var pagerItems = document.body.querySelectorAll(
      'div#cm_cr-review_list div#cm_cr-pagination_bar ul[class="a-pagination"] li');
  for (var i = 0; i < pagerItems.length; i++) {
    var link = pagerItems[i].querySelector("a");
    if (!link) continue;
    var number = null;
    var address = link.href;
    var at = address.indexOf("pageNumber=");
    if (at > 0) {
      // The number runs to the next parameter, or to the end of the address.
      var rest = address.substring(at + "pageNumber=".length);
      var end = rest.indexOf("&");
      if (end > 0) {
        number = rest.substring(0, end);
      } else if (/^[0-9]+(#.*)?$/.test(rest)) {
        number = rest.split("#")[0];
      }
    } else {
      number = "1";
    }
    if (number === null) continue;
    if (i == 0) {
      previous = number;
    } else {
      next = number;
    }
  }
  if (next != "0") {
    result.pageNo = parseInt(next) - 1 + "";
  } else if (previous != "0") {
    result.pageNo = parseInt(previous) + 1 + "";
  }

  result.comments = [];
  var reviews = document.body.querySelectorAll('div#cm_cr-review_list div[data-hook="review"]');
  for (var i = 0; i < reviews.length; i++) {
    result.comments.push(trawlbox.commentOf(reviews[i], [
      {selector: "div.a-profile-content", blanks: "  "},
      {selector: "a.review-title"},
      {selector: "span.review-date"},
      {selector: "div.review-format-strip"},
      {selector: "span.review-text"},
    ]));
  }

  // The product's number: the page's options, else the address ("/product-reviews/<number>").
  var asin = typeof opts == "undefined" ? undefined : opts?.asin;
  if (asin == null) {
    var found = /\/product-reviews\/([A-Za-z0-9]{10})(?:[/?#]|$)/.exec(document.location.pathname);
    if (found) asin = found[1];
  }
  result.itemId = asin + "";
  var productLink = document.body.querySelector('a[data-hook="product-link"]');
  if (productLink) result.title = trawlbox.withoutDirectionMarks(productLink.innerText);
  var byline = document.body.querySelector("span#cr-arp-byline a.a-size-base.a-link-normal");
  if (byline) result.shopName = trawlbox.shop.brandOfByline(byline.innerText);
  return result;
}
getAmazonComment();
