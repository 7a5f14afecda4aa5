#!/usr/bin/env bash
# A person opens the Taobao fixture shop's product page, presses "采集商品信息" and gets the
# whole product folder; then the same with other settings, a second press while the first
# capture's script runs, an unsupported page, a page whose data answer never came, and a
# capture stopped in the progress dialog and started again. Finally the comment page.
# Everything runs through the real WebKitGTK view and real downloads from the fixture shop.
# Usage: taobao_capture_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
artifacts=$(cd "$(dirname "$program")/.." && pwd)/test-artifacts
e2e_enter_sandbox "$@"
mkdir -p "$artifacts"
e2e_install_program "$program"

shop=$E2E_FIXTURES
product_page=https://item.taobao.com/item.htm?id=680123456789
out=$E2E_TMP/商品
mkdir -p "$out"

# write_config <subfolder switch 0|1> <rule> <five category flags>
write_config() {
  local flags=($3)
  cat > "$E2E_APP_DIR/config.ini" <<INI
[保存设置]
保存路径=$out
保存到子文件夹=$1
子文件夹名称=$2
[下载设置]
主图=${flags[0]}
SKU图=${flags[1]}
详情图=${flags[2]}
商品视频=${flags[3]}
商品参数=${flags[4]}
INI
}

# The page has loaded once the shop's data answer was served to it.
data_answer_served() { grep -q 'h5api.m.taobao.com/h5/mtop.taobao.pcdetail.data.get' "$E2E_TMP/proxy.log"; }

# open_program <address>: starts the program on the page and waits until it is usable.
open_program() {
  : > "$E2E_TMP/proxy.log.mark"
  e2e_open_window "--initialUri=$1"
  e2e_ui wait-window "Trawlbox" >/dev/null 2>&1 || true
}


# press_and_expect <button> <message> [box button]: presses a panel button, waits for the
# message and dismisses its box.
press_and_expect() {
  local before
  before=$(e2e_message_count "] $2")
  e2e_ui press "$1" || e2e_fail "cannot press $1"
  e2e_wait_for 90 bash -c "[[ \$(grep -c -F -- '] $2' '$E2E_TMP/app.stderr') -gt $before ]]" ||
    e2e_fail "pressing $1 did not give \"$2\""
  e2e_ui answer "提示" "${3:-确定}" || e2e_fail "could not dismiss \"$2\""
}


expected_metadata='商品id: 680123456789
商品名称: 陶瓷马克杯 大容量 😀
商品网站: https://item.taobao.com/item.htm?id=680123456789
商品价格: 39.90元
商品售出: 已售 1000+
商家id: 2200123
商家昵称: 杯子小店
店铺id: 57001234
店铺名称: 杯子小店 官方
店铺网站: https://shop57001234.taobao.com'

check_product_folder() {
  local folder=$1 img=$shop/img.alicdn.com/imgextra
  [[ -d "$folder" ]] || e2e_fail "no product folder $folder"
  [[ "$(cat "$folder/元数据.txt"; echo x)" == "$expected_metadata"$'\n'x ]] ||
    e2e_fail "元数据.txt differs: $(cat "$folder/元数据.txt")"
  [[ $(head -c 2 "$folder/商品二维码.jpg" | od -An -tx1 | tr -d ' ') == ffd8 ]] ||
    e2e_fail "商品二维码.jpg is no JPEG picture"
  same_file "$img/main_red.jpg" "$folder/主图/主图_1.jpg"
  same_file "$img/main_green.jpg" "$folder/主图/主图_2.jpg"
  same_file "$img/main_blue.jpg" "$folder/主图/主图_3.jpg"
  same_file "$img/sku_yellow.jpg" "$folder/SKU图/明黄_经典.jpg"
  same_file "$img/sku_purple.jpg" "$folder/SKU图/紫色.jpg"
  same_file "$img/detail_1.jpg" "$folder/详情图片和视频/详情图_1.jpg"
  same_file "$img/detail_2.jpg" "$folder/详情图片和视频/详情图_2.jpg"
  same_file "$shop/cloud.video.taobao.com/play/main.mp4" "$folder/主图视频/主图视频.mp4"
  [[ "$(cat "$folder/规格参数.txt")" == $'品牌：杯子小店\n容量：500ml' ]] ||
    e2e_fail "规格参数.txt differs: $(cat "$folder/规格参数.txt")"
  local files
  files=$(find "$folder" -type f | wc -l)
  [[ $files -eq 11 ]] || e2e_fail "expected 11 files in $folder, found $files: $(find "$folder" -type f)"
}

# 1. The whole product, one subfolder per product named {id}_{title}.
write_config 1 '{id}_{title}' '1 1 1 1 1'
open_program "$product_page"
e2e_wait_for 60 data_answer_served || e2e_fail "the page never asked for its data answer"
e2e_wait_page_loaded
e2e_wait_answer_in_page
press_and_expect "采集商品信息" "商品信息采集完毕"
e2e_screenshot "$artifacts/taobao_capture.png"
check_product_folder "$out/680123456789_陶瓷马克杯 大容量 😀"
[[ "$(cat "$E2E_APP_DIR/config.ini")" == "[保存设置]
保存路径=$out
保存到子文件夹=1
子文件夹名称={id}_{title}
[下载设置]
主图=1
SKU图=1
详情图=1
商品视频=1
商品参数=1
原图=0
JSON=0" ]] || e2e_fail "config.ini differs: $(cat "$E2E_APP_DIR/config.ini")"

# 2. A second press while the first capture's script still runs is refused. The capture's
# end is a message of its own (the first product's is already in the log), and its box may
# open over the refusal's while that is still shown: the boxes are answered until none is
# left (a box under another closes only once the one above it has).
done_before=$(e2e_message_count "] 商品信息采集完毕")
e2e_ui press "采集商品信息" 2
e2e_wait_message "还在采集中！" 60
e2e_wait_for 60 bash -c "(( \$(grep -c -F -- '] 商品信息采集完毕' '$E2E_TMP/app.stderr') > $done_before ))" ||
  e2e_fail "the capture after the refused press did not end"
for _ in $(seq 10); do
  boxes=$(e2e_windows --onlyvisible --name '^提示$')
  [[ -z $boxes ]] && break
  # Only the box on top takes the key: the one under it waits for it.
  for box in $boxes; do
    xdotool windowfocus --sync "$box" 2>/dev/null && xdotool key --clearmodifiers Return || true
  done
  sleep 0.5
done
[[ -z $(e2e_window "提示") ]] || e2e_fail "a message box stayed open"
e2e_close_window

# 3. The subfolder switch off: the product goes into the save location itself.
rm -rf "$out" && mkdir -p "$out"
write_config 0 '' '1 1 1 1 1'
open_program "$product_page"
e2e_wait_for 60 data_answer_served || e2e_fail "the page never asked for its data answer"
e2e_wait_page_loaded
e2e_wait_answer_in_page
press_and_expect "采集商品信息" "商品信息采集完毕"
check_product_folder "$out"
e2e_close_window

# 4. An unsupported page still rewrites config.ini, then refuses. (Blanks around "=" are
# read fine and vanish when the program writes the file.)
write_config 1 '{title}' '0 0 0 0 0'
sed -i 's/=/ = /' "$E2E_APP_DIR/config.ini"
open_program "https://img.alicdn.com/imgextra/main_red.jpg"
e2e_wait_page_loaded
press_and_expect "采集商品信息" "当前网页暂不支持"
grep -q '^主图=0$' "$E2E_APP_DIR/config.ini" && grep -q '^保存到子文件夹=1$' "$E2E_APP_DIR/config.ini" ||
  e2e_fail "config.ini was not rewritten on an unsupported page"
e2e_close_window

# 5. A product page whose data answer never came.
open_program "https://item.taobao.com/item.htm?answer=none"
e2e_wait_for 60 grep -q 'data.get/none/' "$E2E_TMP/proxy.log" || e2e_fail "the page never asked"
e2e_wait_page_loaded
press_and_expect "采集商品信息" "该网站资源未加载完全或者暂不支持该网站！"
e2e_close_window

# 6. Stopped in the progress dialog (slow pictures), then started again to the end.
rm -rf "$out" && mkdir -p "$out"
write_config 1 '{id}' '1 0 0 0 0'
open_program "https://item.taobao.com/item.htm?answer=2.0"
e2e_wait_for 60 grep -q 'data.get/2.0/' "$E2E_TMP/proxy.log" || e2e_fail "the page never asked"
e2e_wait_page_loaded
e2e_wait_answer_in_page
e2e_ui press "采集商品信息"
e2e_wait_for 30 bash -c "xdotool search --onlyvisible --name '^下载进度$' >/dev/null 2>&1" ||
  e2e_fail "no progress dialog"
python3 "$E2E_LIB/close_window.py" "$(e2e_windows --onlyvisible --name '^下载进度$' | head -n1)"
e2e_ui answer "操作确认" "是" || e2e_fail "no stop question"
e2e_wait_for 30 bash -c "! xdotool search --onlyvisible --name '^下载进度$' >/dev/null 2>&1" ||
  e2e_fail "the dialog stayed after 是"
# The stopped worker ends at its next stop check, which nothing outside the program shows:
# this is the one wait for an absence (no completion, no further picture).
sleep 3
[[ $(e2e_message_count "商品信息采集完毕") -eq 0 ]] || e2e_fail "a stopped capture announced completion"
pictures=$(find "$out/680123456789/主图" -type f 2>/dev/null | wc -l)
((pictures < 4)) || e2e_fail "the capture did not stop ($pictures pictures)"
[[ -z "$(find "$out" -name '.*part*')" ]] || e2e_fail "a partial file was left: $(find "$out" -name '.*part*')"
press_and_expect "采集商品信息" "商品信息采集完毕"
pictures=$(find "$out/680123456789/主图" -type f | wc -l)
((pictures == 4)) || e2e_fail "the second capture saved $pictures of 4 pictures"
[[ $(e2e_message_count "商品信息采集完毕") -eq 1 ]] || e2e_fail "the stopped capture announced completion later"
e2e_close_window

# 7. Comments: page 2 of the list, a page without pager, and a page without comments.
rm -rf "$out" && mkdir -p "$out"
write_config 1 '{id}_{title}' '0 0 0 0 0'
cp "$E2E_APP_DIR/config.ini" "$E2E_TMP/config.before"
open_program "https://item.taobao.com/comments.htm"
e2e_wait_page_loaded
press_and_expect "采集评论" "采集评论完毕"
comments="$out/680123456789_陶瓷马克杯 大容量 😀/评论"
# WebKitGTK's rendered text of a comment whose text sits in a block child ends with a line
# feed of its own; a comment of plain text does not.
printf '第1条评论：\n很好用，容量大 推荐\n\n\n第2条评论：\n颜色漂亮 😀\n\n' > "$E2E_TMP/expected_comments"
cmp "$E2E_TMP/expected_comments" "$comments/评论_第2页.txt" || e2e_fail "评论_第2页.txt differs"
cmp -s "$E2E_TMP/config.before" "$E2E_APP_DIR/config.ini" || e2e_fail "the comment capture changed config.ini"
e2e_close_window
open_program "https://item.taobao.com/comments.htm?view=nopager"
e2e_wait_page_loaded
press_and_expect "采集评论" "采集评论完毕"
[[ -s "$comments/评论_第1页.txt" ]] || e2e_fail "no 评论_第1页.txt for a page without pager"
e2e_close_window
open_program "https://item.taobao.com/comments.htm?view=empty"
e2e_wait_page_loaded
rm -f "$comments/评论_第1页.txt"
press_and_expect "采集评论" "未加载评论"
[[ -f "$comments/评论_第1页.txt" && ! -s "$comments/评论_第1页.txt" ]] ||
  e2e_fail "an empty comment list must leave an empty file"
e2e_close_window

e2e_log "PASS"
