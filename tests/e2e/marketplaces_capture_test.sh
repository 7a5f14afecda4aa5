#!/usr/bin/env bash
# The product and comment captures of 1688, AliExpress, Alibaba and Amazon, and the comment
# capture of Pinduoduo, against their fixture shops: every product folder file by file and
# every comment file byte for byte. To keep the time down, each mode captures all its pages
# in one program start through unattended collection, which runs the panel buttons' own
# command path; one last start presses the buttons as a person would.
# Usage: marketplaces_capture_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"

fx=$E2E_FIXTURES
out=$E2E_TMP/out
mkdir -p "$out"
printf '[保存设置]\n保存路径=/nowhere\n保存到子文件夹=0\n子文件夹名称=\n[下载设置]\n主图=0\nSKU图=0\n详情图=0\n商品视频=0\n商品参数=0\n' \
  > "$E2E_APP_DIR/config.ini"


# check_folder <folder> <expected file list>: the folder holds exactly these files; each line
# of the list is "<path in the folder>|<fixture file it must equal>".
check_folder() {
  local folder=$1 path source
  [[ -d "$folder" ]] || e2e_fail "no product folder $folder"
  while IFS='|' read -r path source; do
    [[ -z "$path" ]] && continue
    cmp -s "$fx/$source" "$folder/$path" || e2e_fail "$folder/$path is not the served $source"
  done <<< "$2"
  local expected actual
  expected=$( (echo 元数据.txt; echo 规格参数.txt; awk -F'|' 'NF {print $1}' <<< "$2") | sort)
  actual=$(cd "$folder" && find . -type f | sed 's|^\./||' | sort)
  [[ "$actual" == "$expected" ]] || e2e_fail "files of $folder: $actual"
}

# check_text <file> <expected content>: the file holds exactly the text and a final line feed
# (none when the text is empty).
check_text() {
  local expected=$2
  [[ -n "$expected" ]] && expected+=$'\n'
  [[ -f "$1" ]] || e2e_fail "no $1"
  cmp -s <(printf '%s' "$expected") "$1" || e2e_fail "$1 differs: $(cat "$1")"
}

# ---------------------------------------------------------------------------------------
# 1. Products, one folder per product id, every category.
cat > "$E2E_TMP/products.txt" <<LIST
https://detail.1688.com/offer/612345678901.html
https://detail.1688.com/offer/612345678902.html
https://www.aliexpress.com/item/1005001234567890.html
https://www.alibaba.com/product-detail/Ceramic-Mug_1600123456789.html
https://www.amazon.com/dp/B0C1234567
https://www.amazon.com/dp/B0C7654321
LIST
collect --collect=product "--from=$E2E_TMP/products.txt" "--save-location=$out" \
  "--subfolder-rule={id}" --categories=main,sku,detail,video,spec --timeout=30
# One description picture of the Alibaba page is gone from its server.
[[ $status -eq 1 ]] || e2e_fail "exit status $status, expected 1 for the failed picture"
has_line "https://www.alibaba.com/product-detail/Ceramic-Mug_1600123456789.html: [提示] 详情图2下载失败"
[[ $(grep -c ': \[提示\] .*下载失败' "$E2E_TMP/run.log") -eq 1 ]] || e2e_fail "other downloads failed"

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

# Amazon: three colours, two videos, the details table, the seller's profile link.
check_folder "$out/B0C1234567" "
主图/主图_1.jpg|m.media-amazon.com/images/I/red_side.jpg
主图/主图_2.jpg|m.media-amazon.com/images/I/black_side.jpg
SKU图/Red.jpg|m.media-amazon.com/images/I/red_main.jpg
SKU图/Midnight Blue.jpg|m.media-amazon.com/images/I/blue_main.jpg
SKU图/Black.jpg|m.media-amazon.com/images/I/black_main.jpg
详情图片和视频/详情图_1.jpg|m.media-amazon.com/images/S/aplus/detail_1.jpg
详情图片和视频/详情图_2.jpg|m.media-amazon.com/images/S/aplus/detail_2.jpg
详情图片和视频/详情视频_1.mp4|m.media-amazon.com/images/S/vse-vms/detail_1.mp4
主图视频/主图视频.mp4|m.media-amazon.com/images/S/vse-vms/main.mp4"
check_text "$out/B0C1234567/元数据.txt" "商品id: B0C1234567
商品名称: Insulated Tumbler 20 oz 'Classic' & Lid
商品网站: https://www.amazon.com/dp/B0C1234567
店铺id: A1B2C3D4E5F6G7
店铺名称: Hydro Goods
店铺网站: https://www.amazon.com/gp/help/seller/at-a-glance.html?seller=A1B2C3D4E5F6G7"
check_text "$out/B0C1234567/规格参数.txt" 'Brand：HydroBrand
Capacity：20 Fluid Ounces
Size：20 oz/ 591 ml
'

# Amazon's fallbacks: a single "initial" variant, one video, no details table, the shop id
# and name from their second places.
check_folder "$out/B0C7654321" "
主图/主图_1.jpg|m.media-amazon.com/images/I/red_side.jpg
主图/主图_2.jpg|m.media-amazon.com/images/I/black_side.jpg
SKU图/initial.jpg|m.media-amazon.com/images/I/blue_main.jpg
主图视频/主图视频.mp4|m.media-amazon.com/images/S/vse-vms/solo.mp4"
[[ -d "$out/B0C7654321/详情图片和视频" ]] || e2e_fail "no description folder for B0C7654321"
check_text "$out/B0C7654321/元数据.txt" '商品id: B0C7654321
商品名称: Travel Mug
商品网站: https://www.amazon.com/dp/B0C7654321
店铺id: ATVPDKIKX0DER
店铺名称: Trekware
店铺网站: https://www.amazon.com/stores/Trekware/page/5678'
check_text "$out/B0C7654321/规格参数.txt" ''

# ---------------------------------------------------------------------------------------
# 2. Comments, into the same product folders.
cat > "$E2E_TMP/comments.txt" <<LIST
https://detail.1688.com/offer/612345678901.html
https://www.aliexpress.com/item/1005001234567890.html?reviews=all
https://www.alibaba.com/product-detail/Ceramic-Mug_1600123456789.html
https://www.amazon.com/product-reviews/B0C1234567?pageNumber=1
https://www.amazon.com/product-reviews/B0C1234567?pageNumber=5
https://mobile.yangkeduo.com/goods_comments.html?goods_id=424242
LIST
collect --collect=comments "--from=$E2E_TMP/comments.txt" "--save-location=$out" \
  "--subfolder-rule={id}" --timeout=30
[[ $status -eq 0 ]] || e2e_fail "comments run ended with $status"

# check_comments <file> <expected bytes, as printf format>
check_comments() {
  [[ -f "$1" ]] || e2e_fail "no $1"
  cmp -s <(printf "$2") "$1" || e2e_fail "$1 differs: $(od -c "$1" | head -40)"
}
# 1688: the current pager button names the file; the user and deal columns are joined.
comments_1688='第1条评论：\n张**  采购商 VIP3\n米白 34x75cm  数量：200条\n毛巾很厚实, 吸水好 😀\n商家解释：感谢支持\n\n\n第2条评论：\nl**y\n第二次回购了\n\n质量稳定\n\n\n'
check_comments "$out/612345678901/评论/评论_第2页.txt" "$comments_1688"
# AliExpress: the list in the pop-up, not the cards of the page behind it.
check_comments "$out/1005001234567890/评论/评论.txt" \
  '第1条评论：\nM***a\nColor:Blue  Ships From:CHINA\nGood quality 👍\n02 Apr 2024\n\n\n第2条评论：\nK***n\nSmaller than expected\n\n\n'
# Alibaba: the active review tab only.
check_comments "$out/1600123456789/评论/评论_第3页.txt" \
  '第1条评论：\nJ***n  United States\n5.0\nGreat mugs, logo printed well.\n\n\n第2条评论：\nS***a\n\n\n'
# Amazon: the first page (only a next link) and the last one (only a previous link).
check_comments "$out/B0C1234567/评论/评论_第1页.txt" \
  '第1条评论：\nJane D.  Top Contributor\n5.0 out of 5 stars Keeps coffee hot\nReviewed in the United States on March 3, 2024\nColor: Red | Verified Purchase\nGreat tumbler.\nLid seals well. ☕\n\n\n第2条评论：\nRavi\nToo heavy\nReviewed in the United States on April 9, 2024\nHeavier than it looks.\n\n\n'
check_comments "$out/B0C1234567/评论/评论_第5页.txt" \
  '第1条评论：\nOld buyer\nStill fine\nReviewed in the United States on May 1, 2021\nThree years on.\n\n\n'
# Pinduoduo: each cell without its reply and date lines; a page without the goods' data is
# named by the goods id.
check_comments "$out/424242/评论/评论.txt" \
  '第1条评论：\n王**\n杯子保温效果很好\xc2\xa0一整天都是热的 😀\n\n第2条评论：\n匿名用户\n盖子有点紧\n\n第3条评论：\n\n\n'

# 3. AliExpress without its pop-up: the cards shown on the page itself.
collect --collect=comments "https://www.aliexpress.com/item/1005001234567890.html" \
  "--save-location=$out" "--subfolder-rule={id}" --timeout=30
[[ $status -eq 0 ]] || e2e_fail "AliExpress comments without the pop-up ended with $status"
check_comments "$out/1005001234567890/评论/评论.txt" \
  '第1条评论：\nA***r US\nColor:Red  Ships From:CHINA\nNice mug, arrived quickly.\n12 Mar 2024\n\n\n'

# ---------------------------------------------------------------------------------------
# 4. As a person does it: the 1688 page opened in the window, both panel buttons pressed, the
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
