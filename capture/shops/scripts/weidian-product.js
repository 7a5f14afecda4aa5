function getWeiDianData() {
  var result = {};
  result.mainPics = [];
  var mainImages = document.body.querySelectorAll('div[class="item-info"] img[class="item-img"]');
  for (var i = 0; i < mainImages.length; i++) {
    result.mainPics.push(mainImages[i].getAttribute("data-src"));
  }

  // Variants: every attribute value that shows a picture, from the SKU answer.
  result.skuPicThumbnails = [];
  result.skuNames = [];
  if (weidian_sku_config?.status?.code == 0) {
    var attributes = weidian_sku_config.result.attrList;
    if (attributes) {
      for (var i = 0; i < attributes.length; i++) {
        var values = attributes[i].attrValues;
        for (var j = 0; j < values.length; j++) {
          if (values[j].img != null) {
            result.skuNames.push(values[j].attrValue);
            result.skuPicThumbnails.push(values[j].img);
          }
        }
      }
    }
  }

  result.descVideoSrc = trawlbox.firstVideoSource(
      document.body.querySelectorAll('div[class="item-info"] video'));

  result.detailVideos = [];
  var detailVideos = document.body.querySelectorAll("div#dContainer video");
  for (var i = 0; i < detailVideos.length; i++) {
    var address = trawlbox.videoSource(detailVideos[i]);
    if (address != "") result.detailVideos.push(address);
  }

  // Description pictures: the picture entries (type 2) of the description answer.
  result.detailPics = [];
  if (weidian_item_config?.status?.code == 0) {
    var content = weidian_item_config.result.item_detail.desc_content;
    for (var i = 0; i < content.length; i++) {
      if (content[i].type == 2) result.detailPics.push(content[i].url);
    }
  }

  result.itemId = weidian_sku_config.result?.itemId + "";
  result.title = weidian_sku_config.result?.itemTitle;
  result.shopName = document.body.querySelector("div.shop-toggle-header-name").textContent;
  result.ret = weidian_item_config?.status?.message;
  return result;
}
getWeiDianData();
