function getTaobaoData() {
  var result = {};

  // Variants: the first property's values give one picture and one name each.
  result.skuPicThumbnails = [];
  result.skuNames = [];
  var props = taobao_config?.data?.skuBase?.props;
  if (props && props.length > 0) {
    var values = props[0].values;
    for (var i = 0; i < values.length; i++) {
      result.skuPicThumbnails.push(values[i].image);
      result.skuNames.push(values[i].name);
    }
  }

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

  result.detailTextes = [];
  var infoItems = document.body.querySelectorAll(
      'div[class^="baseDropsInfo--"] div[class^="infoItem--"]');
  for (var i = 0; i < infoItems.length; i++) {
    var parts = infoItems[i].querySelectorAll("div");
    if (parts.length == 2) {
      result.detailTextes.push(parts[0].textContent + "\uFF1A" + parts[1].textContent);
    }
  }

  result.descVideoSrc = "";
  var videos = document.body.querySelectorAll('video[class="lib-video"]');
  for (var i = 0; i < videos.length && result.descVideoSrc == ""; i++) {
    var source = videos[i].querySelector(":scope > source");
    if (source) {
      result.descVideoSrc = source.src;
    } else if (videos[i].src) {
      result.descVideoSrc = videos[i].src;
    }
  }
  if (result.descVideoSrc == "" && taobao_config.data?.item?.videos) {
    result.descVideoSrc = taobao_config.data?.item?.videos[0].url;
  }

  // The QR code drawn onto a canvas. A picture from another origin taints the canvas and
  // export is refused; the QR code is then simply absent.
  var qrImage = document.body.querySelector(
      'div[class*="toolkit-item"][class*="toolkit-item-qrcode"] img');
  if (qrImage) {
    var canvas = document.createElement("canvas");
    canvas.width = qrImage.naturalWidth;
    canvas.height = qrImage.naturalHeight;
    canvas.getContext("2d").drawImage(qrImage, 0, 0);
    try {
      result.qrcodeImg = canvas.toDataURL("image/jpeg");
    } catch (refused) {
    }
  }

  var data = taobao_config.data;
  result.itemId = data?.item?.itemId + "";
  result.title = data?.item?.title;
  result.itemUrl = data?.item?.qrCode;
  var price = data?.componentsVO?.priceVO?.price;
  if (price?.priceText != null) {
    result.price = price.priceText + (price.priceDesc ?? "");
  }
  var extraPrice = data?.componentsVO?.priceVO?.extraPrice;
  if (extraPrice != null) {
    result.price = extraPrice.priceText + (extraPrice.priceDesc ?? "");
  }
  result.soldTotalCount = data?.componentsVO?.titleVO?.salesDesc;
  result.sellerId = data?.seller?.sellerId + "";
  result.sellerNick = data?.seller?.sellerNick;
  result.shopId = data?.seller?.shopId + "";
  result.shopName = data?.seller?.shopName;
  var shopUrl = data?.seller?.pcShopUrl;
  if (shopUrl != null) {
    result.shopUrl = shopUrl.startsWith("http") ? shopUrl : "https:" + shopUrl;
  }
  result.ret = taobao_config.ret;
  return result;
}
getTaobaoData();
