#!/usr/bin/env bash
# The product and comment captures of AliExpress against its fixture shop: the product folder
# file by file, the comments of the pop-up and, without it, the cards of the page.
# Usage: aliexpress_capture_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"

shop_capture_setup
out=$E2E_TMP/out

cat > "$E2E_TMP/products.txt" <<LIST
https://www.aliexpress.com/item/1005001234567890.html
LIST
collect --collect=product "--from=$E2E_TMP/products.txt" "--save-location=$out" \
  "--subfolder-rule={id}" --categories=main,sku,detail,video,spec --timeout=30
[[ $status -eq 0 ]] || e2e_fail "products run ended with $status"

# AliExpress: the main video from a source child, parameter lines without line feeds.
check_folder "$out/1005001234567890" "
主图/主图_1.jpg|ae01.alicdn.com/kf/main_1.jpg
主图/主图_2.jpg|ae01.alicdn.com/kf/main_2.jpg
SKU图/Red.jpg|ae01.alicdn.com/kf/sku_red.jpg
SKU图/Blue.jpg|ae01.alicdn.com/kf/sku_blue.jpg
详情图片和视频/详情图_1.jpg|ae01.alicdn.com/kf/detail_1.jpg
主图视频/主图视频.mp4|video.aliexpress-media.com/play/main.mp4"
check_text "$out/1005001234567890/元数据.txt" '商品id: 1005001234567890
商品名称: Ceramic Coffee Mug 350ml
商品网站: https://www.aliexpress.com/item/1005001234567890.html
商品价格: US $7.99
商品售出: 1,000+ sold
商家id: 230123456
商家昵称: Cozy Home Store
店铺id: 1101234567
店铺名称: Cozy Home Store
店铺网站: https://www.aliexpress.com/store/1101234567'
check_text "$out/1005001234567890/规格参数.txt" 'Material：Ceramic
Capacity：350ml'

cat > "$E2E_TMP/comments.txt" <<LIST
https://www.aliexpress.com/item/1005001234567890.html?reviews=all
LIST
collect --collect=comments "--from=$E2E_TMP/comments.txt" "--save-location=$out" \
  "--subfolder-rule={id}" --timeout=30
[[ $status -eq 0 ]] || e2e_fail "comments run ended with $status"

# AliExpress: the list in the pop-up, not the cards of the page behind it.
check_comments "$out/1005001234567890/评论/评论.txt" \
  '第1条评论：\nM***a\nColor:Blue  Ships From:CHINA\nGood quality 👍\n02 Apr 2024\n\n\n第2条评论：\nK***n\nSmaller than expected\n\n\n'
# AliExpress without its pop-up: the cards shown on the page itself.
collect --collect=comments "https://www.aliexpress.com/item/1005001234567890.html" \
  "--save-location=$out" "--subfolder-rule={id}" --timeout=30
[[ $status -eq 0 ]] || e2e_fail "AliExpress comments without the pop-up ended with $status"
check_comments "$out/1005001234567890/评论/评论.txt" \
  '第1条评论：\nA***r US\nColor:Red  Ships From:CHINA\nNice mug, arrived quickly.\n12 Mar 2024\n\n\n'

e2e_log "PASS"
