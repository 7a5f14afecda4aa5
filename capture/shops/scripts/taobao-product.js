function getTaobaoData() {
  // The item data come in a data answer: until the page has it, there is nothing to read yet.
  if (typeof taobao_config == "undefined" || taobao_config == null) return null;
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

  // The page's parameter block; without one, the base properties of the item data, which the
  // page shows under its parameter tab.
  result.detailTextes = trawlbox.itemData.parameterLines();
  if (result.detailTextes.length == 0) result.detailTextes = baseProperties(taobao_config.data);
  result.descVideoSrc = trawlbox.itemData.mainVideo(taobao_config);
  result.qrcodeImg = trawlbox.itemData.qrCode();
  trawlbox.itemData.addIdentity(result, taobao_config.data);
  // Names as the page shows them: character references decoded, direction marks trimmed.
  result.title = shownText(result.title);
  result.sellerNick = shownText(result.sellerNick);
  result.shopName = shownText(result.shopName);
  result.shopUrl = trawlbox.itemData.shopUrl(taobao_config.data);
  result.ret = taobao_config.ret;
  return result;
}

// Text as the page shows it: character references decoded, direction marks and padding
// trimmed.
function shownText(value) {
  return trawlbox.shownPageText(value);
}

// The name and value lines of the item data's base properties, each value's parts joined by
// blanks, as the page shows them.
function baseProperties(data) {
  var trim = function (value) {
    return shownText(String(value));
  };
  var lines = [];
  var infos = data?.componentsVO?.extensionInfoVO?.infos;
  if (!Array.isArray(infos)) return lines;
  for (var i = 0; i < infos.length; i++) {
    if (infos[i]?.type != "BASE_PROPS" || !Array.isArray(infos[i].items)) continue;
    for (var j = 0; j < infos[i].items.length; j++) {
      var item = infos[i].items[j];
      if (item?.title == null) continue;
      var parts = Array.isArray(item.text) ? item.text : [item.text ?? ""];
      lines.push(trawlbox.nameValueLine(trim(item.title), trim(parts.map(trim).join(" "))));
    }
  }
  return lines;
}
getTaobaoData();
