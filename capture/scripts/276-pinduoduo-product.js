function getPinduoduoData() {
  var result = {};
  var goods = rawData.store.initDataObj.goods;
  var mall = rawData.store.initDataObj.mall;
  result.mainPics = goods.viewImageData;

  // A spec value keeps its picture only when every SKU with that value shows the same one:
  // a colour with its own picture stays, a size shown with different pictures drops out.
  var pictureOf = new Map();
  var withPicture = new Set();
  var withoutPicture = new Set();
  var skus = goods.skus;
  for (var i = 0; i < skus.length; i++) {
    var specs = skus[i].specs;
    for (var j = 0; j < specs.length; j++) {
      var value = specs[j].spec_value;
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
    result.skuNames.push(value);
    result.skuPicThumbnails.push(address);
  });

  result.detailPics = [];
  for (var i = 0; i < goods.detailGallery.length; i++) {
    result.detailPics.push(goods.detailGallery[i].url);
  }

  var videos = goods.videoGallery;
  result.descVideoSrc = videos.length > 0 ? videos[0].url : "";
  result.detailVideos = [];
  for (var i = 1; i < videos.length; i++) result.detailVideos.push(videos[i].url);
  for (var i = 0; i < goods.descVideoGallery.length; i++) {
    result.detailVideos.push(goods.descVideoGallery[i].url);
  }

  result.detailTextes = [];
  for (var i = 0; i < goods.goodsProperty.length; i++) {
    var property = goods.goodsProperty[i];
    result.detailTextes.push(trawlbox.nameValueLine(property.key, property.values.join(" ")));
  }

  result.itemId = goods.goodsID + "";
  result.title = goods.goodsName;
  result.itemUrl = trawlbox.shop.goodsAddress(result.itemId);
  result.soldTotalCount = trawlbox.shownText(mall.salesTip);
  result.shopId = mall.mallId + "";
  result.sellerId = goods.brandId + "";
  result.shopName = mall.mallName;
  result.shopUrl = trawlbox.shop.mallAddress(result.shopId);
  return result;
}
getPinduoduoData();
