function getJingDongData() {
  var product = trawlbox.shop.product();
  if (product == null) return {noProductData: "pageConfig.product"};
  if (trawlbox.shop.waitingForWare()) return null;
  var result = {};
  // Main pictures: the page's own image host for this product (the shop's default host when
  // the page's function that names it is not there), then the full-size folder.
  var imageHost = "https://img10.360buyimg.com/";
  if (typeof pageConfig.FN_GetImageDomain == "function") {
    imageHost = trawlbox.shop.address(pageConfig.FN_GetImageDomain(product.skuid));
  }
  result.mainPics = [];
  var imageList = product.imageList;
  if (Array.isArray(imageList)) {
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
      result.skuNames.push(trawlbox.shop.text(picture.getAttribute("alt")));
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
    if (found && !found[1].startsWith("data:")) {
      result.detailPics.push(trawlbox.shop.address(found[1]));
    }
  }

  result.detailTextes = [];
  var parameters = document.body.querySelectorAll(
      'div[class="detail"] ul[class*="p-parameter-list"] li');
  for (var i = 0; i < parameters.length; i++) {
    result.detailTextes.push(trawlbox.shop.text(
        parameters[i].textContent.replace(/\u00A0/g, " ").replace(/\n/g, "").trim()));
  }

  var playUrl = product.videoData?.playUrl;
  result.descVideoSrc = playUrl != null ? trawlbox.shop.address(playUrl) : "";
  trawlbox.shop.addIdentity(result);
  return result;
}
getJingDongData();
