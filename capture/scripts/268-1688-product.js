function get1688Data() {
  var result = {};
  var globalData = __INIT_DATA.globalData;

  result.mainPics = [];
  for (var i = 0; i < globalData.images.length; i++) {
    result.mainPics.push(globalData.images[i].fullPathImageURI);
  }

  // Variants: every value of every property that shows a picture.
  result.skuPicThumbnails = [];
  result.skuNames = [];
  var skuProps = __INIT_DATA?.globalData?.skuModel?.skuProps;
  if (skuProps != null) {
    for (var i = 0; i < skuProps.length; i++) {
      var values = skuProps[i].value;
      if (values == null) continue;
      for (var j = 0; j < values.length; j++) {
        if (values[j].imageUrl == null) continue;
        result.skuPicThumbnails.push(values[j].imageUrl);
        result.skuNames.push(values[j].name);
      }
    }
  }

  // The page's modules sit in __INIT_DATA.data, keyed by module id: the first one carrying a
  // video gives the main video, the attribute module the parameter lines, the price module
  // the price.
  var modules = __INIT_DATA?.data;
  result.descVideoSrc = "";
  result.detailTextes = [];
  if (modules != null) {
    for (var key in modules) {
      if (!Object.prototype.hasOwnProperty.call(modules, key)) continue;
      var videoUrl = modules[key].data?.video?.videoUrl;
      if (videoUrl != null) {
        result.descVideoSrc = videoUrl;
        break;
      }
    }
    for (var key in modules) {
      if (!Object.prototype.hasOwnProperty.call(modules, key)) continue;
      var module = modules[key];
      if (module.componentType == "@ali/tdmod-od-pc-attribute-new") {
        for (var i = 0; i < module.data.length; i++) {
          var attribute = module.data[i];
          result.detailTextes.push(trawlbox.nameValueLine(attribute.name, attribute.value));
        }
      } else if (module.componentType == "@ali/tdmod-od-pc-offer-price") {
        result.price = trawlbox.shownText(module.data?.priceModel?.currentPrices[0]?.price);
      }
    }
  }

  result.detailVideos = [];
  var videos = document.body.querySelectorAll(
      'div[class="detail-video-module"] video[class="detail-video"]');
  for (var i = 0; i < videos.length; i++) {
    if (videos[i].src) result.detailVideos.push(videos[i].src);
  }

  result.detailPics = [];
  var images = document.body.querySelectorAll(
      'div[class="detail-desc-module"] div[class="content-detail"] img[class="desc-img-loaded"]');
  for (var i = 0; i < images.length; i++) {
    var lazySrc = images[i].getAttribute("data-lazyload-src");
    if (lazySrc !== null && lazySrc.startsWith("http")) result.detailPics.push(lazySrc);
  }

  trawlbox.shop.addIdentity(result);
  return result;
}
get1688Data();
