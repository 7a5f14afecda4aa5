function getTaobaoData() {
  var result = {};
  trawlbox.itemData.addVariants(result, taobao_config);
  result.mainPics = taobao_config.data?.item?.images;

  result.detailPics = [];
  var detailImages = document.body.querySelectorAll('div[class^="imageTextInfo--"] img');
  for (var i = 0; i < detailImages.length; i++) {
    var src = detailImages[i].getAttribute("src");
    var dataSrc = detailImages[i].getAttribute("data-src");
    if (src !== null) {
      if (src.startsWith("http")) result.detailPics.push(src);
    } else if (dataSrc !== null && dataSrc.startsWith("http")) {
      result.detailPics.push(dataSrc);
    }
  }

  result.detailTextes = trawlbox.itemData.parameterLines();
  result.descVideoSrc = trawlbox.itemData.mainVideo(taobao_config);
  result.qrcodeImg = trawlbox.itemData.qrCode();
  trawlbox.itemData.addIdentity(result, taobao_config.data);
  result.shopUrl = trawlbox.itemData.shopUrl(taobao_config.data);
  result.ret = taobao_config.ret;
  return result;
}
getTaobaoData();
