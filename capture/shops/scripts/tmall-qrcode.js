function getTmallQrCode() {
  var result = {};
  // The QR code the page drew while the pointer rested on its QR toolkit; the result is
  // empty while the page shows no QR picture or when the picture cannot be exported.
  result.qrcodeImg = trawlbox.itemData.qrCode();
  return result;
}
getTmallQrCode();
