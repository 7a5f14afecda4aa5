function getJingDongData() {
  var result = {};
  // Main pictures: the page's own image host for this product, then the full-size folder.
  var imageHost = pageConfig.FN_GetImageDomain(pageConfig.product.skuid);
  result.mainPics = [];
  var imageList = pageConfig.product.imageList;
  if (imageList) {
    for (var i = 0; i < imageList.length; i++) result.mainPics.push(imageHost + "n0/" + imageList[i]);
  }

  var qrImage = document.body.querySelector('div[class="toolbar-qrcode"] img');
  if (qrImage) result.qrcodeImgUrl = qrImage.src;

  // Variants: the small picture of each choice, named by its alt text, in its large size.
  result.skuPicThumbnails = [];
  result.skuNames = [];
  var choices = document.body.querySelectorAll('div#choose-attrs div[class*="item"] a');
  for (var i = 0; i < choices.length; i++) {
    var picture = choices[i].querySelector("img:first-child");
    if (picture && picture.getAttribute("alt") !== null) {
      result.skuNames.push(picture.getAttribute("alt"));
      result.skuPicThumbnails.push(picture.src.replace("n9/s40x40_jfs", "n1/jfs"));
    }
  }

  // Description pictures are the background pictures of the description's modules.
  result.detailPics = [];
  var modules = document.body.querySelectorAll(
      'div[class="detail-content-item"] div[class*="ssd-module"]');
  for (var i = 0; i < modules.length; i++) {
    var background = getComputedStyle(modules[i]).backgroundImage;
    var found = /url\(\s*['"]?\s*(\S+?)\s*["']?\s*\)/i.exec(background);
    if (found) result.detailPics.push(found[1]);
  }

  result.detailTextes = [];
  var parameters = document.body.querySelectorAll(
      'div[class="detail"] ul[class*="p-parameter-list"] li');
  for (var i = 0; i < parameters.length; i++) {
    result.detailTextes.push(
        parameters[i].textContent.replace(/\u00A0/g, " ").replace(/\n/g, "").trim());
  }

  var playUrl = pageConfig?.product?.videoData?.playUrl;
  result.descVideoSrc = playUrl != null ? playUrl : "";
  trawlbox.shop.addIdentity(result);
  return result;
}
getJingDongData();
