function getAmazonData() {
  var result = {};

  // The text of the first inline script that holds `marker`, or null.
  function scriptHolding(marker) {
    var scripts = document.body.querySelectorAll("script");
    for (var i = 0; i < scripts.length; i++) {
      if (scripts[i].text.includes(marker)) return scripts[i].text;
    }
    return null;
  }

  // The image block's data is a JSON text inside one of the page's inline scripts:
  // "var obj = jQuery.parseJSON('{...}');" followed by statements on `data["..."]`. Pages
  // without it (books, e-books) have none: the data is then an empty object.
  function imageBlockData() {
    var blockScript = scriptHolding("ImageBlockBTF");
    if (blockScript == null || !blockScript.includes("var obj =")) return null;
    var objectText = blockScript.split("var obj =")[1].split('data["')[0];
    var marker = "jQuery.parseJSON('";
    if (!objectText.includes(marker)) return null;
    try {
      return eval("JSON.parse('" + objectText.substring(objectText.indexOf(marker) + marker.length));
    } catch (unreadable) {
      return null;
    }
  }
  var blockData = imageBlockData();
  var imageData = blockData ?? {};

  // The block shown above the fold lists the pictures the page opens with, as
  // "'colorImages': { 'initial': [...] }"; a book's block lists its gallery instead.
  var shownBlock = scriptHolding("ImageBlockATF");
  var shownPictures = trawlbox.jsonAfter(shownBlock, "'colorImages': { 'initial':");
  var galleryPictures = trawlbox.jsonAfter(shownBlock, "'imageGalleryData' :");

  // A picture entry's best address: `hiRes`, else `large`, else the last of `main`, which
  // lists the sizes smallest first, as an object keyed by address or as a list of addresses.
  function pictureOf(entry) {
    if (entry == null) return undefined;
    var picture = entry.hiRes ?? entry.large ?? lastOfMain(entry.main);
    return picture == null ? picture : trawlbox.wholeAddress(picture);
  }
  function lastOfMain(main) {
    if (main == null) return undefined;
    if (Array.isArray(main)) return main[main.length - 1];
    var addresses = Object.keys(main);
    return addresses[addresses.length - 1];
  }
  function picturesOf(entries) {
    var pictures = [];
    if (!Array.isArray(entries)) return pictures;
    for (var i = 0; i < entries.length; i++) pictures.push(pictureOf(entries[i]));
    return trawlbox.distinct(pictures);
  }

  // Variants: each colour of the image data stands for one variant, shown by its "MAIN"
  // picture (its first picture when it marks none).
  result.mainPics = [];
  result.skuPicThumbnails = [];
  result.skuNames = [];
  var colorImages = imageData.colorImages;
  var colorNames = [];
  if (colorImages != null && typeof colorImages == "object") {
    for (var name in colorImages) {
      if (!Object.prototype.hasOwnProperty.call(colorImages, name)) continue;
      if (!Array.isArray(colorImages[name])) continue;
      colorNames.push(name);
    }
  }
  var otherPictures = [];
  for (var i = 0; i < colorNames.length; i++) {
    var entries = colorImages[colorNames[i]];
    var shown = null;
    for (var j = 0; j < entries.length; j++) {
      if (entries[j] == null) continue;
      if (entries[j].variant == "MAIN" && shown == null) {
        shown = entries[j];
      } else {
        otherPictures.push(pictureOf(entries[j]));
      }
    }
    if (shown == null && entries.length > 0) shown = entries[0];
    if (shown == null) continue;
    result.skuNames.push(trawlbox.shownPageText(colorNames[i]));
    result.skuPicThumbnails.push(pictureOf(shown));
  }

  // Main pictures: those of the variant the page opens on, in the page's order. Image data
  // that names no such variant gives the pictures of its colours that stand for no variant.
  var landing = imageData.landingAsinColor;
  if (landing != null && colorImages != null && Array.isArray(colorImages[landing])) {
    result.mainPics = picturesOf(colorImages[landing]);
  } else if (colorNames.length > 0) {
    result.mainPics = otherPictures;
  } else if (Array.isArray(shownPictures) && shownPictures.length > 0) {
    result.mainPics = picturesOf(shownPictures);
  } else {
    // A book or an e-book: its front picture, then its gallery.
    var pictures = [];
    var front = document.body.querySelector(
        "img#landingImage, img#imgBlkFront, img#ebooksImgBlkFront, img#main-image");
    if (front) pictures.push(trawlbox.pictureAddress(front));
    if (Array.isArray(galleryPictures)) {
      for (var i = 0; i < galleryPictures.length; i++) {
        var address = galleryPictures[i]?.mainUrl;
        if (!trawlbox.isPlaceholderAddress(address)) pictures.push(trawlbox.wholeAddress(address));
      }
    }
    result.mainPics = trawlbox.distinct(pictures);
  }

  result.descVideoSrc = "";
  result.detailVideos = [];
  var videos = Array.isArray(imageData.videos) ? imageData.videos : [];
  if (videos.length > 0) {
    result.descVideoSrc = trawlbox.wholeAddress(videos[0]?.url);
    for (var i = 1; i < videos.length; i++) {
      if (videos[i]?.url != null) result.detailVideos.push(trawlbox.wholeAddress(videos[i].url));
    }
  }

  // Description pictures: a lazily loaded one shows a placeholder until the page loads its
  // real address, which the element keeps beside it.
  result.detailPics = [];
  var images = document.body.querySelectorAll("div#aplus img[src]");
  for (var i = 0; i < images.length; i++) {
    var address = trawlbox.pictureAddress(images[i]);
    if (address != null) result.detailPics.push(address);
  }

  // One line per row of the details table: the first cell, the colon, the later cells. A
  // cell's text leaves out its scripts and styles.
  result.detailTextes = [];
  var rows = document.body.querySelectorAll("div#prodDetails tr");
  var anyLine = false;
  for (var i = 0; i < rows.length; i++) {
    var line = "";
    var cells = rows[i].cells;
    for (var j = 0; j < cells.length; j++) {
      var copy = cells[j].cloneNode(true);
      copy.querySelectorAll("script, style").forEach(function (element) { element.remove(); });
      var text = trawlbox.withoutDirectionMarks(copy.textContent.replace(/\n/g, "    "));
      line += j == 0 ? text + "\uFF1A" : text;
    }
    if (line != "") anyLine = true;
    result.detailTextes.push(line);
  }
  // Pages without the table list their details as bullets: a bold name ending in a colon
  // (between direction marks), then the value, the rest of the bullet's text, its blanks
  // run together.
  if (!anyLine) {
    var bulletLines = [];
    var items = document.body.querySelectorAll("#detailBullets_feature_div li > span.a-list-item");
    for (var i = 0; i < items.length; i++) {
      var copy = items[i].cloneNode(true);
      var nameElement = copy.querySelector(":scope > span.a-text-bold");
      if (!nameElement) continue;
      var name = trawlbox.withoutDirectionMarks(nameElement.textContent.replace(/\s+/g, " "));
      name = trawlbox.withoutDirectionMarks(name.replace(/[\s:\u200E\u200F]+$/, ""));
      nameElement.remove();
      copy.querySelectorAll("script, style").forEach(function (element) { element.remove(); });
      var value = trawlbox.withoutDirectionMarks(copy.textContent.replace(/\s+/g, " "));
      if (name != "" && value != "") bulletLines.push(trawlbox.nameValueLine(name, value));
    }
    if (bulletLines.length > 0) result.detailTextes = bulletLines;
  }

  // The product's number: the image data's, else the page's form field, else the "/dp/"
  // part of the page's canonical address.
  var asin = imageData.mediaAsin;
  if (asin == null) asin = document.body.querySelector("input#ASIN")?.value || undefined;
  if (asin == null) {
    var canonical = document.querySelector('link[rel="canonical"]')?.href ?? "";
    var found = /\/dp\/([A-Za-z0-9]{10})(?:[/?#]|$)/.exec(canonical);
    if (found) asin = found[1];
  }
  result.itemId = asin + "";

  result.title = trawlbox.shownPageText(imageData.title);
  if (result.title == null || result.title == "") {
    var titleElement = document.body.querySelector("#productTitle, #ebooksProductTitle");
    if (titleElement) result.title = trawlbox.withoutDirectionMarks(titleElement.textContent);
  }
  // A page that shows no product at all is no product page.
  if (blockData == null && asin == null && (result.title == null || result.title == "")) {
    return null;
  }

  // The price to pay the page shows in its price block: the price's text for screen readers,
  // or, where that is blank, its visible parts run together; a book's or an e-book's price
  // line otherwise.
  var priceBlocks = [
    "#corePriceDisplay_desktop_feature_div .a-price.priceToPay",
    "#corePriceDisplay_desktop_feature_div .a-price.apexPriceToPay",
    "#corePrice_desktop .a-price.apexPriceToPay",
    "#corePrice_desktop .a-price.priceToPay",
    "#corePrice_feature_div .a-price",
  ];
  for (var i = 0; i < priceBlocks.length && result.price == null; i++) {
    var priceElement = document.body.querySelector(priceBlocks[i]);
    if (!priceElement) continue;
    var price = trawlbox.withoutDirectionMarks(
        priceElement.querySelector(".a-offscreen")?.textContent ?? "");
    if (price == "") {
      var shown = priceElement.querySelector('[aria-hidden="true"]');
      price = shown ? shown.textContent.replace(/\s+/g, "") : "";
    }
    if (price != "") result.price = price;
  }
  if (result.price == null) {
    var priceLine = document.body.querySelector("#kindle-price, #price");
    var price = priceLine ? trawlbox.withoutDirectionMarks(priceLine.textContent) : "";
    if (price != "") result.price = price.replace(/\s+/g, " ");
  }

  var merchant = document.body.querySelector("input#deliveryBlockSelectMerchant") ??
      document.body.querySelector("input#merchantID");
  if (merchant) result.shopId = merchant.value + "";

  result.itemUrl = document.location.href;

  // The shop: the seller's link, else the brand line, which names the brand in words of
  // the site's language around it ("Visit the X Store", "Brand: X").
  var seller = document.body.querySelector("a#sellerProfileTriggerId");
  if (seller) {
    result.shopName = trawlbox.withoutDirectionMarks(seller.textContent);
    result.shopUrl = seller.href;
  } else {
    var byline = document.body.querySelector("a#bylineInfo");
    if (byline) {
      result.shopName = trawlbox.shop.brandOfByline(byline.textContent);
      result.shopUrl = byline.href;
    }
  }
  return result;
}
getAmazonData();
