#!/usr/bin/env bash
# The Weidian fixture shop captured end to end: the page's description and SKU answers (XHR)
# become page variables, the product script reads them with the page, and the download worker
# fills the product folder. A plainer product shows the other side of each rule: a failed SKU
# answer (no variants), a description without pictures, main pictures that fail, lack their
# data-src or are protocol-relative, no video. A product taken off the shelf is refused with
# the shop's own text. Then the comment page, which has no pager.
# Usage: weidian_capture_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"

out=$E2E_TMP/out
mkdir -p "$out"
img=$E2E_FIXTURES/si.geilicdn.com/wd
video=$E2E_FIXTURES/vmedia.geilicdn.com/wd
whole=https://shop1234.weidian.com/item.html?itemID=5123456789
plain="https://shop1234.weidian.com/item.html?itemID=5123456790&answer=2.0"
gone="https://shop1234.weidian.com/item.html?itemID=5123456791&answer=3.0"

# 1. Products.
collect --collect=product "$whole" "$plain" "$gone" "--save-location=$out" \
  "--subfolder-rule={id}_{title}" --categories=main,sku,detail,video,spec --timeout=60
[[ $status -eq 1 ]] || e2e_fail "exit status $status, expected 1"

folder="$out/5123456789_手工皂 玫瑰精油 🌹"
same_entries "$folder" 元数据.txt 主图 主图/主图_1.jpg 主图/主图_2.jpg SKU图 SKU图/玫瑰.jpg \
  SKU图/薰衣草.jpg 详情图片和视频 详情图片和视频/详情图_1.jpg 详情图片和视频/详情图_2.jpg \
  详情图片和视频/详情视频_1.mp4 详情图片和视频/详情视频_2.mp4 主图视频 主图视频/主图视频.mp4
same_text "$folder/元数据.txt" '商品id: 5123456789
商品名称: 手工皂 玫瑰精油 🌹
店铺名称: 花间手作 小铺'
same_file "$img/main_1.jpg" "$folder/主图/主图_1.jpg"
same_file "$img/main_2.jpg" "$folder/主图/主图_2.jpg"
same_file "$img/sku_rose.jpg" "$folder/SKU图/玫瑰.jpg"
same_file "$img/sku_lavender.jpg" "$folder/SKU图/薰衣草.jpg"
same_file "$img/desc_1.jpg" "$folder/详情图片和视频/详情图_1.jpg"
same_file "$img/desc_2.jpg" "$folder/详情图片和视频/详情图_2.jpg"
same_file "$video/detail_1.mp4" "$folder/详情图片和视频/详情视频_1.mp4"
same_file "$video/detail_2.mp4" "$folder/详情图片和视频/详情视频_2.mp4"
same_file "$video/main.mp4" "$folder/主图视频/主图视频.mp4"

folder="$out/5123456790_手工皂 试用装"
same_entries "$folder" 元数据.txt 主图 主图/主图_3.jpg 详情图片和视频
same_text "$folder/元数据.txt" '商品id: 5123456790
商品名称: 手工皂 试用装
店铺名称: 花间手作 小铺'
same_file "$img/main_2.jpg" "$folder/主图/主图_3.jpg"
has_line "$plain: [提示] 主图1下载失败"

has_line "$gone: [提示] 商品已下架"
[[ -z "$(find "$out" -maxdepth 1 -name '5123456791*')" ]] || e2e_fail "a refused product left a folder"

# 2. Comments: the comment page names the product through the SKU answer it asks for.
collect --collect=comments https://weidian.com/weidian-h5/order-functional/item-comment.html?itemID=5123456789 \
  "--save-location=$out" "--subfolder-rule={id}_{title}"
[[ $status -eq 0 ]] || e2e_fail "comments run ended with $status"
comments="$out/5123456789_手工皂 玫瑰精油 🌹/评论"
# The rendered text of each comment with its empty lines dropped (pairs of line feeds made
# one); no-break spaces stay as the page wrote them. No page number: the file is 评论.txt.
nbsp=$'\302\240'
printf '%s\n' '第1条评论：' '花**友2024-09-12' "味道很淡雅，洗完不紧绷${nbsp}会回购 🌹" '香型：玫瑰' '' '' \
  '第2条评论：' '匿名用户' '一般' '' '' > "$E2E_TMP/expected_comments"
cmp "$E2E_TMP/expected_comments" "$comments/评论.txt" || e2e_fail "评论.txt differs"
same_entries "$comments" 评论.txt
e2e_log "PASS"
