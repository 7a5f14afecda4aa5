#!/usr/bin/env bash
# The Tmall fixture shop captured end to end: the page's item data answer (JSONP) and its
# comment list request become page variables, the product script reads them with the page,
# the QR code comes from the QR script after the pointer rested on the page's QR toolkit, and
# the download worker fills the product folder. A plainer product shows the fallbacks: no
# pictures in the data, a main video that is a playlist of segments, a price without extra
# price, a description picture that fails. Then the comment pages: page 2 of the list, and a
# list whose page number is 0, which names no file.
# Finally the same product and comments as a person gets them with the panel's two buttons.
# Usage: tmall_capture_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"

out=$E2E_TMP/out
mkdir -p "$out"
img=$E2E_FIXTURES/img.alicdn.com/imgextra/tm
video=$E2E_FIXTURES/cloud.video.taobao.com/play/tm
whole=https://detail.tmall.com/item.htm?id=700123456789
plain="https://detail.tmall.com/item.htm?id=700123456790&answer=2.0"

# 1. Products. The plainer one comes last: the segment list of its playlist stays recorded
# for the rest of an unattended run.
collect --collect=product "$whole" "$plain" "--save-location=$out" "--subfolder-rule={id}_{title}" \
  --categories=main,sku,detail,video,spec --timeout=60
[[ $status -eq 1 ]] || e2e_fail "exit status $status, expected 1 (one description picture fails)"

folder="$out/700123456789_羊毛围巾 冬季加厚 🧣"
same_entries "$folder" 元数据.txt 商品二维码.jpg 主图 主图/主图_1.jpg 主图/主图_2.jpg \
  SKU图 SKU图/雾蓝.jpg SKU图/米白_奶油.jpg 详情图片和视频 详情图片和视频/详情图_1.jpg \
  主图视频 主图视频/主图视频.mp4 规格参数.txt
same_text "$folder/元数据.txt" '商品id: 700123456789
商品名称: 羊毛围巾 冬季加厚 🧣
商品网站: https://detail.tmall.com/item.htm?id=700123456789
商品价格: 159元 券后
商品售出: 月销 2000+
商家id: 3300456
商家昵称: 暖冬旗舰店
店铺id: 68004567
店铺名称: 暖冬旗舰店 官方
店铺网站: https://nuandong.tmall.com'
is_jpeg "$folder/商品二维码.jpg"
same_file "$img/main_1.jpg" "$folder/主图/主图_1.jpg"
same_file "$img/main_2.jpg" "$folder/主图/主图_2.jpg"
same_file "$img/sku_blue.jpg" "$folder/SKU图/雾蓝.jpg"
same_file "$img/sku_cream.jpg" "$folder/SKU图/米白_奶油.jpg"
same_file "$img/desc_1.jpg" "$folder/详情图片和视频/详情图_1.jpg"
same_file "$video/main.mp4" "$folder/主图视频/主图视频.mp4"
same_text "$folder/规格参数.txt" '材质：羊毛 80%
适用季节：冬季'

folder="$out/700123456790_羊毛手套"
same_entries "$folder" 元数据.txt 商品二维码.jpg 详情图片和视频 主图视频 主图视频/主图视频.mp4 规格参数.txt
same_text "$folder/元数据.txt" '商品id: 700123456790
商品名称: 羊毛手套
商品网站: https://detail.tmall.com/item.htm?id=700123456790
商品价格: 88
商家id: 3300456
商家昵称: 暖冬旗舰店
店铺id: 68004567
店铺名称: 暖冬旗舰店 官方'
is_jpeg "$folder/商品二维码.jpg"
is_clip_mp4 "$folder/主图视频/主图视频.mp4"
[[ -f "$folder/规格参数.txt" && ! -s "$folder/规格参数.txt" ]] || e2e_fail "规格参数.txt should be empty"
has_line "$plain: [提示] 详情图1下载失败"

# 2. Comments: page 2 of the list, then the list at page number 0.
collect --collect=comments "$whole" "$whole&page=0" "--save-location=$out" "--subfolder-rule={id}_{title}"
[[ $status -eq 0 ]] || e2e_fail "comments run ended with $status"
comments="$out/700123456789_羊毛围巾 冬季加厚 🧣/评论"
# The rendered text of each comment block, no-break spaces made blanks; on WebKitGTK a last
# paragraph ends with two line feeds of its own, a last div with none.
printf '%s\n' '第1条评论：' 't**1' '2024年11月2日 · 颜色分类:雾蓝' '很暖和，手感柔软 不扎脖子 🧣' \
  '掌柜回复：感谢亲的支持' '' '' '' '第2条评论：' '小**雪' '2024年10月28日 · 颜色分类:米白/奶油' '颜色正' '' \
  > "$E2E_TMP/expected_comments"
cmp "$E2E_TMP/expected_comments" "$comments/评论_第2页.txt" || e2e_fail "评论_第2页.txt differs"
cmp "$E2E_TMP/expected_comments" "$comments/评论.txt" || e2e_fail "评论.txt (page number 0) differs"
same_entries "$comments" 评论_第2页.txt 评论.txt

# 3. As a person would, in the window: both buttons on the product page. The product script
# runs once here, before the page has drawn its QR code; the QR code script that the capture
# runs a second later finds it.
rm -rf "$out" && mkdir -p "$out"
printf '[保存设置]\n保存路径=%s\n保存到子文件夹=1\n子文件夹名称={id}_{title}\n[下载设置]\n主图=1\nSKU图=1\n详情图=1\n商品视频=1\n商品参数=1\n' \
  "$out" > "$E2E_APP_DIR/config.ini"
asked=$(grep -c 'review.list.for.new.pc.detail' "$E2E_TMP/proxy.log")
open_window "$whole"
e2e_wait_for 60 bash -c "(( \$(grep -c 'review.list.for.new.pc.detail' '$E2E_TMP/proxy.log') > $asked ))" ||
  e2e_fail "the page never asked for its comment list"
press_until "采集商品信息" "商品信息采集完毕" "该网站资源未加载完全或者暂不支持该网站！"
folder="$out/700123456789_羊毛围巾 冬季加厚 🧣"
e2e_wait_for 10 test -s "$folder/商品二维码.jpg" || e2e_fail "no QR code from the QR code script"
is_jpeg "$folder/商品二维码.jpg"
same_file "$img/sku_cream.jpg" "$folder/SKU图/米白_奶油.jpg"
press_until "采集评论" "采集评论完毕" "未加载评论"
cmp "$E2E_TMP/expected_comments" "$folder/评论/评论_第2页.txt" || e2e_fail "评论_第2页.txt differs"
same_entries "$folder" 元数据.txt 商品二维码.jpg 主图 主图/主图_1.jpg 主图/主图_2.jpg \
  SKU图 SKU图/雾蓝.jpg SKU图/米白_奶油.jpg 详情图片和视频 详情图片和视频/详情图_1.jpg \
  主图视频 主图视频/主图视频.mp4 规格参数.txt 评论 评论/评论_第2页.txt
e2e_close_window
e2e_log "PASS"
