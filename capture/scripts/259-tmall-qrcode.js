function getTmallQrCode() {
  var result = {};
  // The QR code the page drew while the pointer rested on its QR toolkit, drawn onto a
  // canvas. A picture from another origin taints the canvas and export is refused; the
  // result is then empty, as it is while the page shows no QR picture.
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
  return result;
}
getTmallQrCode();
