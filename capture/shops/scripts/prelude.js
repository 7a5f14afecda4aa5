// Helpers the extraction scripts share. The build puts this text, then the shared file of the
// script's shop (<key>-shared.js) when there is one, in front of every script of this folder,
// so that each script still runs alone, as one evaluation in the page: the helpers are
// declared first, and the script's last statement, the call of its function, gives the
// result. The helpers read nothing of the page until a script calls them; running a script
// again declares them again.
var trawlbox = {
  // A member a shop sends as text or as a number: a number becomes its decimal text, as the
  // page shows it; text, null and a missing value stay as they are.
  shownText: function (value) {
    return typeof value == "number" ? String(value) : value;
  },

  // Text as the page shows it: character references decoded ("&#34;", "&amp;", "&ecirc;"),
  // the invisible direction marks U+200E and U+200F removed, and blanks at both ends trimmed.
  // Anything that is not text (null, a missing value, a number) comes back unchanged.
  shownPageText: function (text) {
    if (typeof text != "string") return text;
    return trawlbox.withoutDirectionMarks(trawlbox.decodedEntities(text));
  },

  // Text with the invisible direction marks U+200E and U+200F removed and blanks at both ends
  // trimmed: for an element's text, whose references the page has decoded already.
  withoutDirectionMarks: function (text) {
    if (typeof text != "string") return text;
    return text.replace(/[\u200E\u200F]/g, "").trim();
  },

  // The JSON object or array written in a text right after the first occurrence of `marker`
  // (blanks between them skipped), as a value; missing when the marker is absent or no whole
  // JSON value follows it. Pages write such data into their inline scripts.
  jsonAfter: function (text, marker) {
    if (typeof text != "string") return undefined;
    var at = text.indexOf(marker);
    if (at < 0) return undefined;
    var start = at + marker.length;
    while (start < text.length && /\s/.test(text[start])) start++;
    if (text[start] != "{" && text[start] != "[") return undefined;
    var depth = 0;
    var inString = false;
    for (var i = start; i < text.length; i++) {
      var c = text[i];
      if (inString) {
        if (c == "\\") {
          i++;
        } else if (c == '"') {
          inString = false;
        }
      } else if (c == '"') {
        inString = true;
      } else if (c == "{" || c == "[") {
        depth++;
      } else if (c == "}" || c == "]") {
        depth--;
        if (depth == 0) {
          try {
            return JSON.parse(text.substring(start, i + 1));
          } catch (notJson) {
            return undefined;
          }
        }
      }
    }
    return undefined;
  },

  // Text with its character references decoded; an inert text area parses them, so no
  // markup of the text becomes an element and no script of it runs.
  decodedEntities: function (text) {
    if (typeof text != "string" || text.indexOf("&") < 0) return text;
    var area = document.createElement("textarea");
    area.innerHTML = text;
    return area.value;
  },

  // A whole address: a protocol-relative one ("//host/...") gets "https:" in front; anything
  // else (whole addresses, null, a missing value) comes back unchanged.
  wholeAddress: function (address) {
    if (typeof address != "string") return address;
    address = address.trim();
    return address.startsWith("//") ? "https:" + address : address;
  },

  // Whether an address is a placeholder that no picture is saved from: empty, or a data
  // address standing in until the page loads the real picture.
  isPlaceholderAddress: function (address) {
    if (typeof address != "string") return true;
    address = address.trim();
    return address == "" || /^data:/i.test(address);
  },

  // The real address of a picture element, made whole: a lazily loaded picture keeps it in
  // data-src or data-lazy-src, or lists its sizes in data-a-dynamic-image (a JSON object of
  // address -> [width, height], the largest taken); otherwise its src attribute. Missing when
  // the element gives no address but a placeholder.
  pictureAddress: function (image) {
    var candidates = [image.getAttribute("data-src"), image.getAttribute("data-lazy-src"),
                      trawlbox.largestDynamicImage(image.getAttribute("data-a-dynamic-image")),
                      image.getAttribute("src")];
    for (var i = 0; i < candidates.length; i++) {
      if (!trawlbox.isPlaceholderAddress(candidates[i])) {
        return trawlbox.wholeAddress(trawlbox.decodedEntities(candidates[i]));
      }
    }
    return undefined;
  },

  // The largest picture of a data-a-dynamic-image value; missing when there is none or the
  // value is no such JSON object.
  largestDynamicImage: function (value) {
    if (typeof value != "string" || value == "") return undefined;
    var sizes;
    try {
      sizes = JSON.parse(value);
    } catch (notJson) {
      return undefined;
    }
    if (sizes == null || typeof sizes != "object") return undefined;
    var best;
    var bestArea = -1;
    for (var address in sizes) {
      if (!Object.prototype.hasOwnProperty.call(sizes, address)) continue;
      var size = sizes[address];
      var area = Array.isArray(size) ? Number(size[0]) * Number(size[1]) : 0;
      if (!(area >= 0)) area = 0;  // no number
      if (area > bestArea) {
        best = address;
        bestArea = area;
      }
    }
    return best;
  },

  // The list without its repeated entries (the first of each kept) and without missing
  // entries, in order.
  distinct: function (values) {
    var seen = new Set();
    var kept = [];
    for (var i = 0; i < values.length; i++) {
      if (values[i] == null || seen.has(values[i])) continue;
      seen.add(values[i]);
      kept.push(values[i]);
    }
    return kept;
  },

  // A name and value line of the product parameters: name, full-width colon, value.
  nameValueLine: function (name, value) {
    return name + "\uFF1A" + value;
  },

  // A video's address: its first source child's, else its own; empty text when it has none.
  videoSource: function (video) {
    var source = video.querySelector(":scope > source");
    return source ? source.src : video.src;
  },

  // The address of the first of the videos that gives one, or empty text.
  firstVideoSource: function (videos) {
    for (var i = 0; i < videos.length; i++) {
      var address = trawlbox.videoSource(videos[i]);
      if (address != "") return address;
    }
    return "";
  },

  // The first picture the selector matches, drawn onto a canvas at its natural size and
  // exported as a JPEG data address. Missing without such a picture, or when the canvas
  // refuses export (a picture from another origin taints it).
  canvasQrCode: function (selector) {
    var image = document.body.querySelector(selector);
    if (!image) return undefined;
    var canvas = document.createElement("canvas");
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    canvas.getContext("2d").drawImage(image, 0, 0);
    try {
      return canvas.toDataURL("image/jpeg");
    } catch (refused) {
      return undefined;
    }
  },

  // One comment from the parts found inside its element, in the order given, each followed
  // by a line feed; parts it lacks are skipped. A part with `blanks` has its line feeds
  // replaced by them; every part is trimmed. No-break spaces become blanks.
  commentOf: function (element, parts) {
    var text = "";
    for (var i = 0; i < parts.length; i++) {
      var part = element.querySelector(parts[i].selector);
      if (!part) continue;
      var partText = part.innerText;
      if (parts[i].blanks != null) partText = partText.replace(/\n/g, parts[i].blanks);
      text += partText.trim() + "\n";
    }
    return text.replace(/\u00A0/g, " ");
  },

  // Item pages built on the item data answer of the pcdetail interface (the page variable
  // `config`, its `data` the item's data), which two shops share.
  itemData: {
    // Variants: the first property's values give one picture and one name each (a value
    // without picture gives a null picture).
    addVariants: function (result, config) {
      result.skuPicThumbnails = [];
      result.skuNames = [];
      var props = config?.data?.skuBase?.props;
      if (props && props.length > 0) {
        var values = props[0].values;
        for (var i = 0; i < values.length; i++) {
          result.skuPicThumbnails.push(values[i].image);
          result.skuNames.push(values[i].name);
        }
      }
    },

    // The parameter lines: each info item of exactly two parts gives a name and value line.
    parameterLines: function () {
      var lines = [];
      var infoItems = document.body.querySelectorAll(
          'div[class^="baseDropsInfo--"] div[class^="infoItem--"]');
      for (var i = 0; i < infoItems.length; i++) {
        var parts = infoItems[i].querySelectorAll("div");
        if (parts.length == 2) {
          lines.push(trawlbox.nameValueLine(parts[0].textContent, parts[1].textContent));
        }
      }
      return lines;
    },

    // The main video: the page's player, else the first video of the item data.
    mainVideo: function (config) {
      var address = trawlbox.firstVideoSource(
          document.body.querySelectorAll('video[class="lib-video"]'));
      if (address == "" && config.data?.item?.videos) address = config.data.item.videos[0]?.url;
      return address;
    },

    // The QR code the page shows in its QR toolkit.
    qrCode: function () {
      return trawlbox.canvasQrCode(
          'div[class*="toolkit-item"][class*="toolkit-item-qrcode"] img');
    },

    // The product's and the seller's identity, price and sales.
    addIdentity: function (result, data) {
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
      result.soldTotalCount = trawlbox.shownText(data?.componentsVO?.titleVO?.salesDesc);
      result.sellerId = data?.seller?.sellerId + "";
      result.sellerNick = data?.seller?.sellerNick;
      result.shopId = data?.seller?.shopId + "";
      result.shopName = data?.seller?.shopName;
    },

    // The shop's address, protocol-relative made https; missing when the data have none.
    shopUrl: function (data) {
      var shopUrl = data?.seller?.pcShopUrl;
      if (shopUrl == null) return undefined;
      return shopUrl.startsWith("http") ? shopUrl : "https:" + shopUrl;
    },
  },

  // What the scripts of one shop share; set by the shop's shared file.
  shop: {},
};
