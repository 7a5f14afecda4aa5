#!/usr/bin/env bash
# The product and comment captures of 1688 against its fixture shop: two offers (the second
# sending its sales count and price as numbers) file by file, the comment page byte for byte,
# and last the page opened in the window with both panel buttons pressed as a person would.
# Usage: 1688_capture_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"

shop_capture_setup
out=$E2E_TMP/out

cat > "$E2E_TMP/products.txt" <<LIST
https://detail.1688.com/offer/612345678901.html
https://detail.1688.com/offer/612345678902.html
LIST
collect --collect=product "--from=$E2E_TMP/products.txt" "--save-location=$out" \
  "--subfolder-rule={id}" --categories=main,sku,detail,video,spec --timeout=30
[[ $status -eq 0 ]] || e2e_fail "products run ended with $status"

# 1688: variants with pictures only, the first module with a video, lazy pictures.
files_1688="
主图/主图_1.jpg|cbu01.alicdn.com/img/ibank/main_1.jpg
主图/主图_2.jpg|cbu01.alicdn.com/img/ibank/main_2.jpg
SKU图/米白.jpg|cbu01.alicdn.com/img/ibank/sku_white.jpg
SKU图/墨绿.jpg|cbu01.alicdn.com/img/ibank/sku_green.jpg
详情图片和视频/详情图_1.jpg|cbu01.alicdn.com/img/ibank/detail_1.jpg
详情图片和视频/详情图_2.jpg|cbu01.alicdn.com/img/ibank/detail_2.jpg
详情图片和视频/详情视频_1.mp4|cloud.video.taobao.com/play/1688_detail.mp4
主图视频/主图视频.mp4|cloud.video.taobao.com/play/1688_main.mp4"
check_folder "$out/612345678901" "$files_1688"
check_text "$out/612345678901/元数据.txt" '商品id: 612345678901
商品名称: 加厚纯棉毛巾 批发
商品网站: https://detail.1688.com/offer/612345678901.html
商品价格: 12.50
商品售出: 成交2100件
商家id: 2201234567
商家昵称: 毛巾工厂店
店铺id: b2b-2201234567a1b2
店铺名称: 高阳县洁柔毛巾厂
店铺网站: https://jierou.1688.com'
check_text "$out/612345678901/规格参数.txt" '材质：纯棉
克重：120g'
# 1688 sending its sales count and price as numbers: both lines all the same.
check_text "$out/612345678902/元数据.txt" '商品id: 612345678902
商品名称: 纯棉浴巾 批发
商品网站: https://detail.1688.com/offer/612345678902.html
商品价格: 12.5
商品售出: 2100
商家id: 2201234567
商家昵称: 毛巾工厂店
店铺id: b2b-2201234567a1b2
店铺名称: 高阳县洁柔毛巾厂
店铺网站: https://jierou.1688.com'

cat > "$E2E_TMP/comments.txt" <<LIST
https://detail.1688.com/offer/612345678901.html
LIST
collect --collect=comments "--from=$E2E_TMP/comments.txt" "--save-location=$out" \
  "--subfolder-rule={id}" --timeout=30
[[ $status -eq 0 ]] || e2e_fail "comments run ended with $status"

# 1688: the current pager button names the file; the user and deal columns are joined.
comments_1688='第1条评论：\n张**  采购商 VIP3\n米白 34x75cm  数量：200条\n毛巾很厚实, 吸水好 😀\n商家解释：感谢支持\n\n\n第2条评论：\nl**y\n第二次回购了\n\n质量稳定\n\n\n'
check_comments "$out/612345678901/评论/评论_第2页.txt" "$comments_1688"
# ---------------------------------------------------------------------------------------
# As a person does it: the 1688 page opened in the window, both panel buttons pressed, the
# options taken from config.ini.
rm -rf "$out" && mkdir -p "$out"
printf '[保存设置]\n保存路径=%s\n保存到子文件夹=1\n子文件夹名称={id}_{shopName}\n[下载设置]\n主图=1\nSKU图=1\n详情图=1\n商品视频=1\n商品参数=1\n' \
  "$out" > "$E2E_APP_DIR/config.ini"
: > "$E2E_TMP/proxy.log"
e2e_start_program "--initialUri=https://detail.1688.com/offer/612345678901.html"
e2e_wait_for 60 bash -c "xdotool search --onlyvisible --name '^Trawlbox' >/dev/null 2>&1" ||
  e2e_fail "no main window"
# The gallery picture at the end of the page is asked for once the page has been read.
e2e_wait_for 60 grep -q 'cbu01.alicdn.com/img/ibank/main_2.jpg' "$E2E_TMP/proxy.log" ||
  e2e_fail "the 1688 page did not load"

# press_and_expect <button> <message>: presses a panel button, waits for the message and
# dismisses its box.
press_and_expect() {
  e2e_ui press "$1" || e2e_fail "cannot press $1"
  e2e_wait_message "$2" 90
  e2e_ui answer "提示" "确定" || e2e_fail "could not dismiss \"$2\""
}
press_and_expect "采集商品信息" "商品信息采集完毕"
folder="$out/612345678901_高阳县洁柔毛巾厂"
check_folder "$folder" "$files_1688"
press_and_expect "采集评论" "采集评论完毕"
check_comments "$folder/评论/评论_第2页.txt" "$comments_1688"
[[ $(find "$folder" -type f | wc -l) -eq 11 ]] || e2e_fail "the comment capture wrote more than its file"

e2e_log "PASS"
