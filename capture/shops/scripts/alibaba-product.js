function getAlibabaData() {
  var globalData = trawlbox.shop.globalData();
  var module = trawlbox.shop.module;
  if (globalData == null && module("module_title") == null && module("module_productImage") == null) {
    return {noProductData: "detailData.globalData"};
  }
  var text = trawlbox.shop.text;
  var result = {};
  var product = globalData?.product;

  // The gallery: pictures in order, and the main video from the last video entry, in the
  // best quality it offers. Without the page's data, the pictures its gallery shows.
  result.mainPics = [];
  result.descVideoSrc = "";
  var mediaItems = Array.isArray(product?.mediaItems) ? product.mediaItems : [];
  for (var i = 0; i < mediaItems.length; i++) {
    var item = mediaItems[i];
    if (item?.type == "video") {
      var qualities = ["hd", "ld", "sd", "hd_265", "sd_265"];
      for (var q = 0; q < qualities.length; q++) {
        var quality = item.videoUrl?.[qualities[q]];
        if (quality != null) {
          result.descVideoSrc = trawlbox.shop.address(quality.videoUrl);
          break;
        }
      }
    } else if (item?.type == "image" && item.imageUrl != null) {
      var address = item.imageUrl.big ?? item.imageUrl.normal ?? item.imageUrl.small;
      if (address != null) {
        if (item.imageUrl.fileName != null) {
          address = address.substring(0, address.lastIndexOf("/") + 1) + item.imageUrl.fileName;
        }
        result.mainPics.push(trawlbox.shop.address(address));
      }
    }
  }
  if (result.mainPics.length == 0) {
    var shown = document.body.querySelectorAll(
        '[data-module-name="module_productImage"] [data-testid="media-image"] img');
    for (var i = 0; i < shown.length; i++) {
      var picture = trawlbox.shop.pictureOf(shown[i]);
      if (picture != null) result.mainPics.push(picture);
    }
  }
  if (result.descVideoSrc == "") {
    result.descVideoSrc = trawlbox.firstVideoSource(document.body.querySelectorAll(
        '[data-module-name="module_productImage"] video'));
  }

  // Variants: the picture values of every attribute, the original picture before the large
  // one; without the page's data, the pictures of the variant lists it shows, named by their
  // alternative text.
  result.skuPicThumbnails = [];
  result.skuNames = [];
  var skuAttrs = product?.sku?.skuAttrs;
  if (Array.isArray(skuAttrs)) {
    for (var i = 0; i < skuAttrs.length; i++) {
      var values = skuAttrs[i]?.values;
      if (!Array.isArray(values)) continue;
      for (var j = 0; j < values.length; j++) {
        var value = values[j];
        if (value?.type != "IMAGE" || value.name == null) continue;
        var picture = value.originImage ?? value.largeImage;
        if (picture == null) continue;
        result.skuPicThumbnails.push(trawlbox.shop.address(picture));
        result.skuNames.push(text(value.name));
      }
    }
  }
  if (result.skuPicThumbnails.length == 0) {
    var choices = document.body.querySelectorAll(
        '[data-module-name="module_sku"] [data-testid="sku-list-item"] img[alt]');
    for (var i = 0; i < choices.length; i++) {
      var picture = trawlbox.shop.pictureOf(choices[i]);
      var name = text(choices[i].getAttribute("alt"));
      if (picture == null || name == "") continue;
      result.skuPicThumbnails.push(picture);
      result.skuNames.push(name);
    }
  }

  // Description videos and pictures: the description module's, by id on earlier pages and
  // by module name on today's; today's description may sit in a frame of the page's own
  // origin, whose pictures count too.
  result.detailVideos = [];
  var videos = document.body.querySelectorAll(
      'div[class="module_description"] div#module_detail_video video, ' +
      '[data-module-name="module_detail_video"] video');
  for (var i = 0; i < videos.length; i++) {
    var source = videos[i].querySelector(":scope > source");
    if (videos[i].src) {
      result.detailVideos.push(videos[i].src);
    } else if (source) {
      result.detailVideos.push(source.src);
    }
  }

  result.detailPics = [];
  var block = "\u0073pecification";  // the shop's product-details module ("\u0073" is "s")
  var images = Array.from(document.body.querySelectorAll(
      'div[class="module_description"] div#module_product_' + block + ' img[data-src], ' +
      '[data-module-name="module_product_' + block + '"] img'));
  var frames = document.body.querySelectorAll(
      '[data-module-name="module_product_' + block + '"] iframe');
  for (var i = 0; i < frames.length; i++) {
    try {
      var inner = frames[i].contentDocument;
      if (inner?.body) images = images.concat(Array.from(inner.body.querySelectorAll("img")));
    } catch (otherOrigin) {
      // A frame of another origin keeps its pictures to itself.
    }
  }
  for (var i = 0; i < images.length; i++) {
    var picture = trawlbox.shop.pictureOf(images[i]);
    if (picture != null && result.detailPics.indexOf(picture) < 0) result.detailPics.push(picture);
  }

  // Parameter lines: the page data's basic, then other properties; without them, the key
  // attributes the page shows.
  result.detailTextes = [];
  var lists = [product?.productBasicProperties, product?.productOtherProperties];
  for (var l = 0; l < lists.length; l++) {
    if (!Array.isArray(lists[l])) continue;
    for (var i = 0; i < lists[l].length; i++) {
      if (lists[l][i]?.attrName == null) continue;
      result.detailTextes.push(trawlbox.nameValueLine(
          text(lists[l][i].attrName), text(lists[l][i].attrValue ?? "")));
    }
  }
  if (result.detailTextes.length == 0) {
    var rows = document.body.querySelectorAll(
        '[data-module-name="module_attribute"] [data-testid="module-attribute-row"]');
    for (var i = 0; i < rows.length; i++) {
      var name = rows[i].querySelector('[data-testid="module-attribute-name"]');
      var value = rows[i].querySelector('[data-testid="module-attribute-value"]');
      if (name == null || value == null) continue;
      // A row that shows pictures instead of a value ("Packaging examples") is no line.
      var shownValue = text(value.getAttribute("title") ?? value.textContent);
      if (shownValue == "") continue;
      result.detailTextes.push(trawlbox.nameValueLine(
          text(name.getAttribute("title") ?? name.textContent), shownValue));
    }
  }

  // The price the page shows first: the first step of its price ladder.
  var firstPrice = document.body.querySelector(
      '[data-module-name="module_price"] .price-item span');
  if (firstPrice != null) result.price = trawlbox.shop.textOf(firstPrice);

  trawlbox.shop.addIdentity(result);
  return result;
}
getAlibabaData();
