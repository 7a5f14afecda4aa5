function getTmallData() {
  var result = {};
  result.mainPics = tmall_config.data?.item?.images;

  // The page draws its QR code only while the pointer rests on the QR toolkit: the pointer
  // enters now and leaves 800 ms later. The QR script the capture runs a moment later reads
  // the picture drawn meanwhile. A page without the toolkit is no product page.
  var toolkit = document.body.querySelector("div.toolkit-item.toolkit-item-qrcode");
  toolkit.dispatchEvent(
      new MouseEvent("mouseenter", {bubbles: true, cancelable: true, view: window}));
  setTimeout(function () {
    toolkit.dispatchEvent(
        new MouseEvent("mouseleave", {bubbles: true, cancelable: true, view: window}));
  }, 800);

  trawlbox.itemData.addVariants(result, tmall_config);

  // Description pictures load lazily: only their data-src names the picture.
  result.detailPics = [];
  var detailImages = document.body.querySelectorAll('div[class="desc-root"] img');
  for (var i = 0; i < detailImages.length; i++) {
    var dataSrc = detailImages[i].getAttribute("data-src");
    if (dataSrc !== null && dataSrc.startsWith("http")) result.detailPics.push(dataSrc);
  }

  result.detailTextes = trawlbox.itemData.parameterLines();
  result.descVideoSrc = trawlbox.itemData.mainVideo(tmall_config);
  result.qrcodeImg = trawlbox.itemData.qrCode();
  trawlbox.itemData.addIdentity(result, tmall_config.data);
  result.shopUrl = trawlbox.itemData.shopUrl(tmall_config.data);
  result.ret = tmall_config.ret;
  return result;
}
getTmallData();
