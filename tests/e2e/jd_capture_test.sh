#!/usr/bin/env bash
# The JD fixture shop captured end to end: the page's ware business answer (fetch) becomes a
# page variable, the product script reads it with the page's own pageConfig and the page, and
# the download worker fills the product folder: main pictures from the page's image host,
# the QR picture by address, variant pictures in their large size, description pictures from
# the modules' backgrounds (one fails), parameters, the main video. A JD HK product shows the
# fallbacks: the page's own product name for an empty name in the answer, no pictures,
# variants, video or parameters. Then the comments: page 2 of the list, the list without
# pager, and the JD HK product's comments.
# Usage: jd_capture_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"

out=$E2E_TMP/out
mkdir -p "$out"
whole=https://item.jd.com/100012345678.html
hk=https://npcitem.jd.hk/100012345679.html

# 1. Products.
collect --collect=product "$whole" "$hk" "--save-location=$out" "--subfolder-rule={id}_{title}" \
  --categories=main,sku,detail,video,spec --timeout=60
[[ $status -eq 1 ]] || e2e_fail "exit status $status, expected 1 (one description picture fails)"

folder="$out/100012345678_京东 降噪耳机 Pro 🎧"
same_entries "$folder" 元数据.txt 商品二维码.jpg 主图 主图/主图_1.jpg 主图/主图_2.jpg SKU图 \
  SKU图/曜石黑.jpg SKU图/月光银.jpg 详情图片和视频 详情图片和视频/详情图_1.jpg \
  详情图片和视频/详情图_2.jpg 主图视频 主图视频/主图视频.mp4 规格参数.txt
same_text "$folder/元数据.txt" '商品id: 100012345678
商品名称: 京东 降噪耳机 Pro 🎧
商品网站: https://item.jd.com/100012345678.html
商品价格: 2499
商品售出: 20万+
商家id: 1000011111
商家昵称: 声学自营旗舰店
店铺id: 1000012345
店铺名称: 声学自营旗舰店
店铺网站: https://mall.jd.com/index-1000012345.html'
same_file "$E2E_FIXTURES/qrimg.jd.com/item-100012345678.png" "$folder/商品二维码.jpg"
same_file "$E2E_FIXTURES/img13.360buyimg.com/n0/jfs/t1/jd_main_1.jpg" "$folder/主图/主图_1.jpg"
same_file "$E2E_FIXTURES/img13.360buyimg.com/n0/jfs/t1/jd_main_2.jpg" "$folder/主图/主图_2.jpg"
same_file "$E2E_FIXTURES/img13.360buyimg.com/n1/jfs/t1/jd_sku_black.jpg" "$folder/SKU图/曜石黑.jpg"
same_file "$E2E_FIXTURES/img13.360buyimg.com/n1/jfs/t1/jd_sku_silver.jpg" "$folder/SKU图/月光银.jpg"
same_file "$E2E_FIXTURES/img30.360buyimg.com/sku/jfs/t1/jd_desc_1.jpg" "$folder/详情图片和视频/详情图_1.jpg"
same_file "$E2E_FIXTURES/img30.360buyimg.com/sku/jfs/t1/jd_desc_2.jpg" "$folder/详情图片和视频/详情图_2.jpg"
same_file "$E2E_FIXTURES/jvod.300hu.com/vod/product/jd_main.mp4" "$folder/主图视频/主图视频.mp4"
same_text "$folder/规格参数.txt" '商品名称：降噪耳机 Pro
商品编号：100012345678
佩戴方式：入耳式'
has_line "$whole: [提示] 详情图3下载失败"

folder="$out/100012345679_保湿面霜 50ml"
same_entries "$folder" 元数据.txt 主图 详情图片和视频 规格参数.txt
same_text "$folder/元数据.txt" '商品id: 100012345679
商品名称: 保湿面霜 50ml
商品网站: https://npcitem.jd.hk/100012345679.html
商品价格: 199.00
商品售出: 5000+
商家id: 1000088888
商家昵称: 海外美妆旗舰店
店铺id: 1000099999
店铺名称: 海外美妆旗舰店
店铺网站: https://mall.jd.hk/index-1000099999.html'
[[ ! -s "$folder/规格参数.txt" ]] || e2e_fail "规格参数.txt should be empty"

# 2. Comments.
collect --collect=comments "$whole" "$whole?view=nopager" "$hk" "--save-location=$out" \
  "--subfolder-rule={id}_{title}"
[[ $status -eq 0 ]] || e2e_fail "comments run ended with $status"
# Each comment from its parts, one line each: the user column's two lines joined by four
# blanks, the comment and the order details trimmed, the shop's reply; no-break spaces made
# blanks. The pager names page 2; without pager the file is 评论.txt.
comments="$out/100012345678_京东 降噪耳机 Pro 🎧/评论"
printf '%s\n' '第1条评论：' 'jd_小明    PLUS会员' '音质很好，降噪明显 推荐 🎧' '曜石黑 2024-05-01 10:00' \
  '商家回复：感谢支持' '' '' '第2条评论：' 'j***9' '还行' '' '' > "$E2E_TMP/expected_comments"
cmp "$E2E_TMP/expected_comments" "$comments/评论_第2页.txt" || e2e_fail "评论_第2页.txt differs"
cmp "$E2E_TMP/expected_comments" "$comments/评论.txt" || e2e_fail "评论.txt (no pager) differs"
same_entries "$comments" 评论_第2页.txt 评论.txt
printf '%s\n' '第1条评论：' 'h***k' '滋润不油腻' '' '' > "$E2E_TMP/expected_comments"
cmp "$E2E_TMP/expected_comments" "$out/100012345679_保湿面霜 50ml/评论/评论.txt" || e2e_fail "JD HK 评论.txt differs"
e2e_log "PASS"
