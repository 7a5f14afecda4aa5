#!/usr/bin/env bash
# The Pinduoduo fixture shop captured end to end: the product script reads the page's own
# rawData, and the download worker fills the product folder: main pictures and variant
# pictures (one per spec value) from the image host, the description picture, the metadata
# and the parameter line with its values joined by a blank. A second product's data arrives
# only with a data answer that the server sends late; it is waited for and captured the same.
# Last its comment page.
# Usage: pinduoduo_capture_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"

out=$E2E_TMP/out
mkdir -p "$out"
img=$E2E_FIXTURES/img.pddpic.com/goods
whole=https://mobile.yangkeduo.com/goods.html?goods_id=424242
late="https://mobile.yangkeduo.com/goods.html?goods_id=424243&late"

collect --collect=product "$whole" "$late" "--save-location=$out" \
  "--subfolder-rule={id}_{title}" --categories=main,sku,detail,video,spec --timeout=60
[[ $status -eq 0 ]] || e2e_fail "exit status $status, expected 0"

for id in 424242 424243; do
  folder="$out/${id}_保温杯 316不锈钢"
  same_entries "$folder" 元数据.txt 主图 主图/主图_1.jpg 主图/主图_2.jpg SKU图 SKU图/白色.jpg \
    SKU图/500ml.jpg SKU图/750ml.jpg 详情图片和视频 详情图片和视频/详情图_1.jpg 规格参数.txt
  # No price and no seller name on the page: no lines for them.
  same_text "$folder/元数据.txt" "商品id: $id
商品名称: 保温杯 316不锈钢
商品网站: https://mobile.yangkeduo.com/goods.html?goods_id=$id
商品售出: 已拼5万件
商家id: 77
店铺id: 9090
店铺名称: 杯具旗舰店
店铺网站: https://mobile.yangkeduo.com/mall_page.html?mall_id=9090"
  same_file "$img/main_cyan.jpg" "$folder/主图/主图_1.jpg"
  same_file "$img/main_magenta.jpg" "$folder/主图/主图_2.jpg"
  for variant in 白色 500ml 750ml; do
    same_file "$img/sku_white.jpg" "$folder/SKU图/$variant.jpg"
  done
  same_file "$img/detail_1.jpg" "$folder/详情图片和视频/详情图_1.jpg"
  same_text "$folder/规格参数.txt" '材质：316 不锈钢'
done
has_line "$whole: saved in $out/424242_保温杯 316不锈钢"
has_line "$late: saved in $out/424243_保温杯 316不锈钢"
has_line "Done: 2 pages: 2 captured (0 with failed items), 0 refused, 0 skipped by the archive, 0 not loaded"

# The comment page: each cell without its reply and date lines; a page without the goods'
# data is named by the goods id.
collect --collect=comments "https://mobile.yangkeduo.com/goods_comments.html?goods_id=424242" \
  "--save-location=$out" "--subfolder-rule={id}" --timeout=30
[[ $status -eq 0 ]] || e2e_fail "comments run ended with $status"
check_comments "$out/424242/评论/评论.txt" \
  '第1条评论：\n王**\n杯子保温效果很好\xc2\xa0一整天都是热的 😀\n\n第2条评论：\n匿名用户\n盖子有点紧\n\n第3条评论：\n\n\n'

e2e_log "PASS"
