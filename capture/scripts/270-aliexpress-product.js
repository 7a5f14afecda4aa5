function getAliexpressData() {
  var result = {};
  result.mainPics = runParams.data.imageComponent.imagePathList;

  // Variants: every value of every property that shows a picture.
  result.skuPicThumbnails = [];
  result.skuNames = [];
  var properties = runParams.data?.skuComponent?.productSKUPropertyList;
  if (properties != null) {
    for (var i = 0; i < properties.length; i++) {
      var values = properties[i].skuPropertyValues;
      if (values == null) continue;
      for (var j = 0; j < values.length; j++) {
        if (values[j].skuPropertyImagePath == null) continue;
        result.skuNames.push(values[j].propertyValueName);
        result.skuPicThumbnails.push(values[j].skuPropertyImagePath);
      }
    }
  }

  result.detailPics = [];
  var images = document.body.querySelectorAll("div#product-description img");
  for (var i = 0; i < images.length; i++) {
    var src = images[i].getAttribute("src");
    if (src !== null && src.startsWith("http")) result.detailPics.push(src);
  }

  // The shop's block of product properties: its class names begin with the block's word
  // ("\u0073" is "s"), then the part ("list", "prop", "title", "desc") and a build suffix.
  result.detailTextes = [];
  var block = "\u0073pecification--";
  var props = document.body.querySelectorAll(
      'ul[class^="' + block + 'list--"] div[class^="' + block + 'prop--"]');
  for (var i = 0; i < props.length; i++) {
    var name = props[i].querySelector('div[class^="' + block + 'title--"]').textContent;
    var value = props[i].querySelector('div[class^="' + block + 'desc--"]').textContent;
    result.detailTextes.push(trawlbox.nameValueLine(name, value).replace(/\n/g, "").trim());
  }

  // The main video: the first player that gives an address, its first source before its own.
  result.descVideoSrc = trawlbox.firstVideoSource(document.body.querySelectorAll(
      'div[class="pdp-info-left"] video[class^="video--video--"]'));

  trawlbox.shop.addIdentity(result);
  return result;
}
getAliexpressData();
