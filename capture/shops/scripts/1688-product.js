function get1688Data() {
  var pageData = trawlbox.shop.pageData();
  if (pageData == null) return {noProductData: "__INIT_DATA.globalData"};
  var result = {};
  var globalData = pageData.globalData;

  result.mainPics = [];
  var images = Array.isArray(globalData.images) ? globalData.images : [];
  for (var i = 0; i < images.length; i++) {
    var picture = images[i]?.fullPathImageURI;
    if (picture != null) result.mainPics.push(trawlbox.shop.address(picture));
  }

  // Variants: every value of every property that shows a picture.
  result.skuPicThumbnails = [];
  result.skuNames = [];
  var skuProps = globalData.skuModel?.skuProps;
  if (Array.isArray(skuProps)) {
    for (var i = 0; i < skuProps.length; i++) {
      var values = skuProps[i]?.value;
      if (!Array.isArray(values)) continue;
      for (var j = 0; j < values.length; j++) {
        if (values[j]?.imageUrl == null) continue;
        result.skuPicThumbnails.push(trawlbox.shop.address(values[j].imageUrl));
        result.skuNames.push(trawlbox.shop.text(values[j].name));
      }
    }
  }

  // The page's modules sit in __INIT_DATA.data, keyed by module id: the first one carrying a
  // video gives the main video, the attribute module the parameter lines, the price module
  // the price.
  var modules = pageData.data;
  result.descVideoSrc = "";
  result.detailTextes = [];
  if (modules != null && typeof modules == "object") {
    for (var key in modules) {
      if (!Object.prototype.hasOwnProperty.call(modules, key)) continue;
      var videoUrl = modules[key]?.data?.video?.videoUrl;
      if (videoUrl != null) {
        result.descVideoSrc = trawlbox.shop.address(videoUrl);
        break;
      }
    }
    for (var key in modules) {
      if (!Object.prototype.hasOwnProperty.call(modules, key)) continue;
      var module = modules[key];
      if (module?.componentType == "@ali/tdmod-od-pc-attribute-new") {
        var attributes = Array.isArray(module.data) ? module.data : [];
        for (var i = 0; i < attributes.length; i++) {
          var attribute = attributes[i];
          if (attribute?.name == null) continue;
          result.detailTextes.push(trawlbox.nameValueLine(
              trawlbox.shop.text(attribute.name), trawlbox.shop.text(attribute.value ?? "")));
        }
      } else if (module?.componentType == "@ali/tdmod-od-pc-offer-price") {
        result.price = trawlbox.shownText(module.data?.priceModel?.currentPrices?.[0]?.price);
      }
    }
  }

  result.detailVideos = [];
  var videos = document.body.querySelectorAll(
      'div[class="detail-video-module"] video[class="detail-video"]');
  for (var i = 0; i < videos.length; i++) {
    var source = videos[i].src || trawlbox.videoSource(videos[i]);
    if (source) result.detailVideos.push(source);
  }

  result.detailPics = [];
  var descImages = document.body.querySelectorAll(
      'div[class="detail-desc-module"] div[class="content-detail"] img[class="desc-img-loaded"]');
  for (var i = 0; i < descImages.length; i++) {
    var lazySrc = descImages[i].getAttribute("data-lazyload-src");
    if (lazySrc !== null && lazySrc.startsWith("http")) result.detailPics.push(lazySrc);
  }

  trawlbox.shop.addIdentity(result);
  return result;
}
get1688Data();
