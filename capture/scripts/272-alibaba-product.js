function getAlibabaData() {
  var result = {};
  var product = detailData.globalData.product;

  // The gallery: pictures in order, and the main video from the last video entry, in the
  // best quality it offers.
  result.mainPics = [];
  result.descVideoSrc = "";
  var mediaItems = product.mediaItems;
  for (var i = 0; i < mediaItems.length; i++) {
    var item = mediaItems[i];
    if (item.type == "video") {
      var qualities = ["hd", "ld", "sd", "hd_265", "sd_265"];
      for (var q = 0; q < qualities.length; q++) {
        var quality = item.videoUrl[qualities[q]];
        if (quality != null) {
          result.descVideoSrc = quality.videoUrl;
          break;
        }
      }
    } else if (item.type == "image") {
      var address = item.imageUrl.big ?? item.imageUrl.normal ?? item.imageUrl.small;
      if (address != null) {
        if (item.imageUrl.fileName != null) {
          address = address.substring(0, address.lastIndexOf("/") + 1) + item.imageUrl.fileName;
        }
        result.mainPics.push(address);
      }
    }
  }

  // Variants: the picture values of every attribute, the original picture before the large one.
  result.skuPicThumbnails = [];
  result.skuNames = [];
  var sku = detailData.globalData.product.sku;
  var skuAttrs = sku?.skuAttrs;
  if (skuAttrs != null) {
    for (var i = 0; i < skuAttrs.length; i++) {
      var values = skuAttrs[i].values;
      if (values == null) continue;
      for (var j = 0; j < values.length; j++) {
        var value = values[j];
        if (value.type != "IMAGE" || value.name == null) continue;
        var picture = value.originImage ?? value.largeImage;
        if (picture == null) continue;
        result.skuPicThumbnails.push(picture);
        result.skuNames.push(value.name);
      }
    }
  }

  result.detailVideos = [];
  var videos = document.body.querySelectorAll(
      'div[class="module_description"] div#module_detail_video video');
  for (var i = 0; i < videos.length; i++) {
    var source = videos[i].querySelector(":scope > source");
    if (videos[i].src) {
      result.detailVideos.push(videos[i].src);
    } else if (source) {
      result.detailVideos.push(source.src);
    }
  }

  result.detailPics = [];
  var images = document.body.querySelectorAll(
      // The shop's product-details module ("\u0073" is "s").
      'div[class="module_description"] div#module_product_\u0073pecification img[data-src]');
  for (var i = 0; i < images.length; i++) {
    var dataSrc = images[i].getAttribute("data-src");
    result.detailPics.push(dataSrc.startsWith("http") ? dataSrc : "https:" + dataSrc);
  }

  result.detailTextes = [];
  var lists = [detailData.globalData?.product?.productBasicProperties,
               detailData.globalData?.product?.productOtherProperties];
  for (var l = 0; l < lists.length; l++) {
    if (lists[l] == null) continue;
    for (var i = 0; i < lists[l].length; i++) {
      result.detailTextes.push(trawlbox.nameValueLine(lists[l][i].attrName, lists[l][i].attrValue));
    }
  }

  trawlbox.shop.addIdentity(result);
  return result;
}
getAlibabaData();
