#!/usr/bin/env bash
# The product and comment captures of Alibaba against its fixture shop: the product folder
# file by file (one description picture is gone from its server), the active review tab.
# Usage: alibaba_capture_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"

shop_capture_setup
out=$E2E_TMP/out

cat > "$E2E_TMP/products.txt" <<LIST
https://www.alibaba.com/product-detail/Ceramic-Mug_1600123456789.html
LIST
collect --collect=product "--from=$E2E_TMP/products.txt" "--save-location=$out" \
  "--subfolder-rule={id}" --categories=main,sku,detail,video,spec --timeout=30
# One description picture of the page is gone from its server.
[[ $status -eq 1 ]] || e2e_fail "exit status $status, expected 1 for the failed picture"
has_line "https://www.alibaba.com/product-detail/Ceramic-Mug_1600123456789.html: [提示] 详情图2下载失败"
[[ $(grep -c ': \[提示\] .*下载失败' "$E2E_TMP/run.log") -eq 1 ]] || e2e_fail "other downloads failed"

# Alibaba: gallery pictures renamed by their file name, the last video entry's best quality,
# protocol-relative description pictures, one picture that fails.
check_folder "$out/1600123456789" "
主图/主图_1.jpg|s.alicdn.com/@sc04/kf/main_1.jpg
主图/主图_2.jpg|s.alicdn.com/@sc04/kf/main_2.jpg
SKU图/White.jpg|s.alicdn.com/@sc04/kf/sku_white.jpg
SKU图/Black.jpg|s.alicdn.com/@sc04/kf/sku_black.jpg
详情图片和视频/详情图_1.jpg|s.alicdn.com/@sc04/kf/detail_1.jpg
详情图片和视频/详情视频_1.mp4|video.alibaba.com/play/detail_1.mp4
详情图片和视频/详情视频_2.mp4|video.alibaba.com/play/detail_2.mp4
主图视频/主图视频.mp4|video.alibaba.com/play/main.mp4"
check_text "$out/1600123456789/元数据.txt" '商品id: 1600123456789
商品名称: Custom Logo Ceramic Mug
商品网站: https://www.alibaba.com/product-detail/Ceramic-Mug_1600123456789.html
商家id: 220123456
商家昵称: Lily Chen
店铺id: 250123456
店铺名称: Chaozhou Ceramics Co., Ltd.
店铺网站: https://chaozhouceramics.en.alibaba.com'
check_text "$out/1600123456789/规格参数.txt" 'Material：Ceramic
Place of Origin：Guangdong, China
Capacity：350ml'

cat > "$E2E_TMP/comments.txt" <<LIST
https://www.alibaba.com/product-detail/Ceramic-Mug_1600123456789.html
LIST
collect --collect=comments "--from=$E2E_TMP/comments.txt" "--save-location=$out" \
  "--subfolder-rule={id}" --timeout=30
[[ $status -eq 0 ]] || e2e_fail "comments run ended with $status"

# Alibaba: the active review tab only.
check_comments "$out/1600123456789/评论/评论_第3页.txt" \
  '第1条评论：\nJ***n  United States\n5.0\nGreat mugs, logo printed well.\n\n\n第2条评论：\nS***a\n\n\n'
e2e_log "PASS"
