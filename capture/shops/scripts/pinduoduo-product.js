function getPinduoduoData() {
  // The page's data may still be on their way (the page sets them from an answer).
  if (typeof rawData == "undefined" || rawData == null) return null;
  var store = rawData.store;
  if (store == null || typeof store != "object") return {noProductData: "rawData.store"};
  var initData = store.initDataObj;
  var goods = initData?.goods;
  // A goods page seen without a login carries no goods, and its data say it needs one.
  if (goods == null && (initData?.needLogin === true || store.needLogin === true)) {
    return {loginWall: "needLogin"};
  }
  if (goods == null) return {noProductData: "rawData.store.initDataObj.goods"};
  var mall = initData.mall;
  var result = {};
  result.mainPics = Array.isArray(goods.viewImageData) ?
      goods.viewImageData.map(trawlbox.shop.address) : goods.viewImageData;

  // A spec value keeps its picture only when every SKU with that value shows the same one:
  // a colour with its own picture stays, a size shown with different pictures drops out.
  var pictureOf = new Map();
  var withPicture = new Set();
  var withoutPicture = new Set();
  var skus = Array.isArray(goods.skus) ? goods.skus : [];
  for (var i = 0; i < skus.length; i++) {
    var specs = Array.isArray(skus[i]?.specs) ? skus[i].specs : [];
    for (var j = 0; j < specs.length; j++) {
      var value = specs[j]?.spec_value;
      if (withoutPicture.has(value)) continue;
      if (pictureOf.has(value)) {
        if (skus[i].thumbUrl == pictureOf.get(value) || withPicture.has(value)) {
          withPicture.add(value);
        } else {
          withoutPicture.add(value);
          pictureOf.delete(value);
        }
      } else {
        pictureOf.set(value, skus[i].thumbUrl);
      }
    }
  }
  result.skuNames = [];
  result.skuPicThumbnails = [];
  pictureOf.forEach(function (address, value) {
    result.skuNames.push(trawlbox.shop.text(value));
    result.skuPicThumbnails.push(trawlbox.shop.address(address));
  });

  var list = function (value) {
    return Array.isArray(value) ? value : [];
  };
  result.detailPics = [];
  var gallery = list(goods.detailGallery);
  for (var i = 0; i < gallery.length; i++) {
    result.detailPics.push(trawlbox.shop.address(gallery[i]?.url));
  }

  var videos = list(goods.videoGallery);
  result.descVideoSrc = videos.length > 0 ? videos[0]?.url : "";
  result.detailVideos = [];
  for (var i = 1; i < videos.length; i++) result.detailVideos.push(videos[i]?.url);
  var descVideos = list(goods.descVideoGallery);
  for (var i = 0; i < descVideos.length; i++) result.detailVideos.push(descVideos[i]?.url);

  result.detailTextes = [];
  var properties = list(goods.goodsProperty);
  for (var i = 0; i < properties.length; i++) {
    var property = properties[i];
    if (property?.key == null) continue;
    result.detailTextes.push(trawlbox.nameValueLine(trawlbox.shop.text(property.key),
        trawlbox.shop.text(list(property.values).map(trawlbox.shop.text).join(" "))));
  }

  result.itemId = goods.goodsID + "";
  result.title = trawlbox.shop.text(goods.goodsName);
  result.itemUrl = trawlbox.shop.goodsAddress(result.itemId);
  result.soldTotalCount = trawlbox.shownText(mall?.salesTip);
  result.shopId = mall?.mallId + "";
  result.sellerId = goods.brandId + "";
  result.shopName = trawlbox.shop.text(mall?.mallName);
  result.shopUrl = trawlbox.shop.mallAddress(result.shopId);
  return result;
}
getPinduoduoData();
