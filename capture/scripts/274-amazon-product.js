function getAmazonData() {
  var result = {};

  // The image block's data is a JSON text inside one of the page's inline scripts:
  // "var obj = jQuery.parseJSON('{...}');" followed by statements on `data["..."]`.
  var blockScript = null;
  var scripts = document.body.querySelectorAll("script");
  for (var i = 0; i < scripts.length; i++) {
    if (scripts[i].text.includes("ImageBlockBTF")) {
      blockScript = scripts[i].text;
      break;
    }
  }
  var objectText = blockScript.split("var obj =")[1].split('data["')[0];
  var marker = "jQuery.parseJSON('";
  var imageData =
      eval("JSON.parse('" + objectText.substring(objectText.indexOf(marker) + marker.length));

  // Every colour's pictures: the "MAIN" one stands for the variant, the others are main pictures.
  result.mainPics = [];
  result.skuPicThumbnails = [];
  result.skuNames = [];
  var colorImages = imageData.colorImages;
  if (colorImages != null) {
    for (var name in colorImages) {
      if (!Object.prototype.hasOwnProperty.call(colorImages, name)) continue;
      var entries = colorImages[name];
      for (var i = 0; i < entries.length; i++) {
        var picture = entries[i].hiRes ?? entries[i].large ?? lastOfMain(entries[i].main);
        if (entries[i].variant == "MAIN") {
          result.skuNames.push(name);
          result.skuPicThumbnails.push(picture);
        } else {
          result.mainPics.push(picture);
        }
      }
    }
  }

  // `main` lists the picture's sizes, smallest first: as an object keyed by address, or as
  // a list of addresses.
  function lastOfMain(main) {
    if (Array.isArray(main)) return main[main.length - 1];
    var addresses = Object.keys(main);
    return addresses[addresses.length - 1];
  }

  result.descVideoSrc = "";
  result.detailVideos = [];
  if (imageData.videos.length > 0) {
    result.descVideoSrc = imageData.videos[0].url;
    for (var i = 1; i < imageData.videos.length; i++) {
      result.detailVideos.push(imageData.videos[i].url);
    }
  }

  result.detailPics = [];
  var images = document.body.querySelectorAll("div#aplus img[src]");
  for (var i = 0; i < images.length; i++) {
    var src = images[i].getAttribute("src");
    result.detailPics.push(src.startsWith("http") ? src : "https:" + src);
  }

  // One line per row of the details table: the first cell, the colon, the later cells. A
  // cell's text leaves out its scripts and styles.
  result.detailTextes = [];
  var rows = document.body.querySelectorAll("div#prodDetails tr");
  for (var i = 0; i < rows.length; i++) {
    var line = "";
    var cells = rows[i].cells;
    for (var j = 0; j < cells.length; j++) {
      var copy = cells[j].cloneNode(true);
      copy.querySelectorAll("script, style").forEach(function (element) { element.remove(); });
      var text = copy.textContent.replace(/\n/g, "    ").trim();
      line += j == 0 ? text + "\uFF1A" : text;
    }
    result.detailTextes.push(line);
  }

  result.itemId = imageData.mediaAsin + "";
  result.title = imageData.title;

  var merchant = document.body.querySelector("input#deliveryBlockSelectMerchant") ??
      document.body.querySelector("input#merchantID");
  if (merchant) result.shopId = merchant.value + "";

  result.itemUrl = document.location.href;

  var seller = document.body.querySelector("a#sellerProfileTriggerId") ??
      document.body.querySelector("a#bylineInfo");
  if (seller) {
    result.shopName = seller.textContent;
    result.shopUrl = seller.href;
  }
  return result;
}
getAmazonData();
