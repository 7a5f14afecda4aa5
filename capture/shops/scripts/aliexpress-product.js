function getAliexpressData() {
  var data = trawlbox.shop.data();
  if (data == null) return {noProductData: "runParams.data"};
  var text = trawlbox.shop.text;
  var result = {};
  result.mainPics = [];
  var pictures = data.imageComponent?.imagePathList;
  if (Array.isArray(pictures)) {
    for (var i = 0; i < pictures.length; i++) result.mainPics.push(trawlbox.shop.address(pictures[i]));
  }

  // Variants: every value of every property that shows a picture, named as the page shows
  // it (its display name; the shop's standard value name only when there is none).
  result.skuPicThumbnails = [];
  result.skuNames = [];
  var properties = data.skuComponent?.productSKUPropertyList;
  if (Array.isArray(properties)) {
    for (var i = 0; i < properties.length; i++) {
      var values = properties[i]?.skuPropertyValues;
      if (!Array.isArray(values)) continue;
      for (var j = 0; j < values.length; j++) {
        if (values[j]?.skuPropertyImagePath == null) continue;
        // Two values the page shows under one name keep both pictures: the later is
        // numbered.
        var name = text(values[j].propertyValueDisplayName ?? values[j].propertyValueName);
        var unique = name;
        for (var n = 2; result.skuNames.indexOf(unique) >= 0; n++) unique = name + " (" + n + ")";
        result.skuNames.push(unique);
        result.skuPicThumbnails.push(trawlbox.shop.address(values[j].skuPropertyImagePath));
      }
    }
  }

  result.detailPics = [];
  var images = document.body.querySelectorAll("div#product-description img");
  for (var i = 0; i < images.length; i++) {
    var picture = trawlbox.shop.pictureOf(images[i]);
    if (picture != null) result.detailPics.push(picture);
  }

  // The shop's block of product properties: its class names begin with the block's word
  // ("\u0073" is "s"), then the part ("list", "prop", "title", "desc") and a build suffix.
  // Without the block, the property lines of the page's data.
  result.detailTextes = [];
  var block = "\u0073pecification--";
  var props = document.body.querySelectorAll(
      'ul[class^="' + block + 'list--"] div[class^="' + block + 'prop--"]');
  for (var i = 0; i < props.length; i++) {
    var name = props[i].querySelector('div[class^="' + block + 'title--"]');
    var value = props[i].querySelector('div[class^="' + block + 'desc--"]');
    if (name == null || value == null) continue;
    result.detailTextes.push(text(trawlbox.nameValueLine(
        text(name.textContent), text(value.textContent)).replace(/\n/g, "")));
  }
  var lines = data.productPropComponent?.props;
  if (result.detailTextes.length == 0 && Array.isArray(lines)) {
    for (var i = 0; i < lines.length; i++) {
      if (lines[i]?.attrName == null) continue;
      result.detailTextes.push(
          trawlbox.nameValueLine(text(lines[i].attrName), text(lines[i].attrValue ?? "")));
    }
  }

  // The main video: the first player that gives an address, its first source before its own.
  result.descVideoSrc = trawlbox.firstVideoSource(document.body.querySelectorAll(
      'div[class="pdp-info-left"] video[class^="video--video--"]'));

  trawlbox.shop.addIdentity(result);
  return result;
}
getAliexpressData();
