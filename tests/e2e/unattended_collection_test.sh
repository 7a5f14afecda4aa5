#!/usr/bin/env bash
# Unattended collection from the command line: a list of pages (two products of different
# shops and one unsupported page) gives two complete folders, a refusal line, the summary and
# exit status 1; a page whose data answer comes late is still captured; a page that never
# becomes ready ends at the time-out with a clear line; comments mode writes the comment
# files; config.ini is never changed; unusable arguments end with status 2 and one line; a
# player that asks for its playlist after the page's data is waited for, while the pictures
# already download; a QR failure is a
# failed item, never a box; Ctrl+W in a run's window fails its page without a crash; SIGTERM
# ends a run whose page's script does not answer.
# Usage: unattended_collection_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"

shop_capture_setup
out=$E2E_TMP/out
cp "$E2E_APP_DIR/config.ini" "$E2E_TMP/config.before"


# 1. Three addresses from a file.
cat > "$E2E_TMP/pages.txt" <<LIST
# two products of two shops, and a page that is no product
https://item.taobao.com/item.htm?id=680123456789

https://mobile.yangkeduo.com/goods.html?goods_id=424242
https://img.alicdn.com/imgextra/main_red.jpg
LIST
collect --collect=product "--from=$E2E_TMP/pages.txt" "--save-location=$out" \
  "--subfolder-rule={id}" --categories=main,sku,detail,video,spec --timeout=30
[[ $status -eq 1 ]] || e2e_fail "exit status $status, expected 1"
cmp -s "$E2E_TMP/config.before" "$E2E_APP_DIR/config.ini" || e2e_fail "config.ini was changed"
img=$E2E_FIXTURES/img.alicdn.com/imgextra
cmp -s "$img/main_blue.jpg" "$out/680123456789/主图/主图_3.jpg" || e2e_fail "Taobao main picture 3"
cmp -s "$img/sku_purple.jpg" "$out/680123456789/SKU图/紫色.jpg" || e2e_fail "Taobao variant picture"
[[ $(find "$out/680123456789" -type f | wc -l) -eq 11 ]] || e2e_fail "Taobao folder incomplete"
pdd=$E2E_FIXTURES/img.pddpic.com/goods
cmp -s "$pdd/main_magenta.jpg" "$out/424242/主图/主图_2.jpg" || e2e_fail "Pinduoduo main picture 2"
cmp -s "$pdd/detail_1.jpg" "$out/424242/详情图片和视频/详情图_1.jpg" || e2e_fail "Pinduoduo detail picture"
[[ "$(cat "$out/424242/规格参数.txt")" == "材质：316 不锈钢" ]] || e2e_fail "Pinduoduo product parameters"
has_line "https://img.alicdn.com/imgextra/main_red.jpg: [提示] 当前网页暂不支持"
has_line "[3/3] https://img.alicdn.com/imgextra/main_red.jpg: failed: 当前网页暂不支持"
has_line "Done: 3 pages: 2 captured (0 with failed items), 1 refused, 0 skipped by the archive, 0 not loaded"
has_line "https://item.taobao.com/item.htm?id=680123456789: saved in $out/680123456789"
has_line "https://mobile.yangkeduo.com/goods.html?goods_id=424242: saved in $out/424242"
has_line "  https://img.alicdn.com/imgextra/main_red.jpg: 当前网页暂不支持"
grep -q -E '^https://item.taobao.com/item.htm\?id=680123456789: [0-9]+% \(item [0-9]+ of 11\)$' "$E2E_TMP/run.log" ||
  e2e_fail "no progress lines"

# 2. A late data answer is waited for; a page that never becomes ready ends at the time-out.
rm -rf "$out" && mkdir -p "$out"
collect --collect=product https://item.taobao.com/item.htm?answer=3.0 "--save-location=$out" \
  --subfolder-rule= --categories=main --timeout=30
[[ $status -eq 0 ]] || e2e_fail "the late page: exit status $status, expected 0"
cmp -s "$img/main_red.jpg" "$out/主图/主图_1.jpg" || e2e_fail "the late page was not captured"
collect --collect=product https://item.taobao.com/item.htm?answer=none "--save-location=$out" --timeout=3
has_line "https://item.taobao.com/item.htm?answer=none: the page was not ready after 3 s; trying it as it is"
has_line "https://item.taobao.com/item.htm?answer=none: [提示] 该网站资源未加载完全或者暂不支持该网站！"
[[ $status -eq 1 ]] || e2e_fail "exit status $status, expected 1"

# 3. Comments mode.
rm -rf "$out" && mkdir -p "$out"
collect --collect=comments https://item.taobao.com/comments.htm "--save-location=$out" \
  "--subfolder-rule={id}"
[[ $status -eq 0 ]] || e2e_fail "comments run ended with $status"
[[ -s "$out/680123456789/评论/评论_第2页.txt" ]] || e2e_fail "no comment file"
cmp -s "$E2E_TMP/config.before" "$E2E_APP_DIR/config.ini" || e2e_fail "config.ini was changed"

# 4. Unusable arguments and the usage.
collect --collect=everything https://item.taobao.com/item.htm
[[ $status -eq 2 ]] || e2e_fail "unusable arguments gave $status"
has_line "trawlbox: --collect takes product or comments (see trawlbox --help)"
[[ $(wc -l < "$E2E_TMP/run.log") -eq 1 ]] || e2e_fail "more than the one line of the reason"
# The whole text first: grep -q would stop reading early and the program would end on a
# broken pipe.
help_text=$("$E2E_APP" --help)
grep -q -- '--from=FILE' <<<"$help_text" || e2e_fail "--help does not show the options"

# 5. A player that asks for its playlist 0.8 s after the page's data answer: the run waits
# for the playlist and joins the main video from its segments.
late="https://detail.tmall.com/item.htm?id=700123456790&answer=2.0&player=late"
collect --collect=product "$late" "--save-location=$out/late" "--subfolder-rule={id}" \
  --categories=video --timeout=60
[[ $status -eq 0 ]] || e2e_fail "the late player: exit status $status, expected 0"
is_clip_mp4 "$out/late/700123456790/主图视频/主图视频.mp4"

# 5b. The page's data names a video: a player that asks 2.5 s after the data (well past the
# 1 s quiet time) is still waited for, and a player that never comes makes the main video a
# failed item instead of a page archived without it.
later="https://detail.tmall.com/item.htm?id=700123456790&answer=2.0&player=late&delay=2500"
collect --collect=product "$later" "--save-location=$out/later" "--subfolder-rule={id}" \
  --categories=video --timeout=60
[[ $status -eq 0 ]] || e2e_fail "the later player: exit status $status, expected 0"
is_clip_mp4 "$out/later/700123456790/主图视频/主图视频.mp4"
# While such a player has yet to ask, the product's pictures are already downloaded: the
# download's first picture is answered before the player's playlist is asked for.
: > "$E2E_TMP/proxy.answers"
pdd_late="https://mobile.yangkeduo.com/goods.html?goods_id=424243&player=late"
collect --collect=product "$pdd_late" "--save-location=$out/pdd-late" "--subfolder-rule={id}" \
  --categories=main,video --timeout=60
[[ $status -eq 0 ]] || e2e_fail "the late Pinduoduo player: exit status $status, expected 0"
is_clip_mp4 "$out/pdd-late/424243/主图视频/主图视频.mp4"
same_file "$pdd/main_magenta.jpg" "$out/pdd-late/424243/主图/主图_2.jpg"
first_picture=$(awk -F '\t' '$5 ~ /^Trawlbox\// && $2 ~ /\.jpg/ {print NR; exit}' "$E2E_TMP/proxy.answers")
playlist_asked=$(awk -F '\t' '$2 ~ /main\.m3u8/ {print NR; exit}' "$E2E_TMP/proxy.answers")
[[ -n $first_picture && -n $playlist_asked && $first_picture -lt $playlist_asked ]] ||
  e2e_fail "the pictures waited for the playlist (picture: answer ${first_picture:-none}, playlist: answer ${playlist_asked:-none})"
never="https://detail.tmall.com/item.htm?id=700123456790&answer=2.0&player=never"
collect --collect=product "$never" "--save-location=$out/never" "--subfolder-rule={id}" \
  --categories=video "--archive=$E2E_TMP/never.archive" --timeout=60 --write-json
[[ $status -eq 1 ]] || e2e_fail "the missing player: exit status $status, expected 1"
has_line "Done: 1 pages: 1 captured (1 with failed items), 0 refused, 0 skipped by the archive, 0 not loaded"
has_line "  $never: 主视频: none found on the page"
# The product's record says so too.
[[ $(jq -r '.state + " " + ([.failedItems[].kind] | join(","))' "$out/never/700123456790/商品信息.json") == "incomplete main-video" ]] ||
  e2e_fail "the record does not name the missing main video: $(cat "$out/never/700123456790/商品信息.json")"
! grep -q -F "$never" "$E2E_TMP/never.archive" 2>/dev/null || e2e_fail "archived without its video"

# 6. A QR code that cannot be written (a folder is in its place): a failed item of the page
# in the run's output, and no box waits for an answer.
mkdir -p "$out/qr/700123456790/商品二维码.jpg"
collect --collect=product "https://detail.tmall.com/item.htm?id=700123456790&answer=2.0" \
  "--save-location=$out/qr" "--subfolder-rule={id}" --categories=spec --timeout=60
[[ $status -eq 1 ]] || e2e_fail "the QR failure: exit status $status, expected 1"
has_line "https://detail.tmall.com/item.htm?id=700123456790&answer=2.0: [提示] 商品二维码下载失败"
grep -q -x -F "Done: 1 pages: 1 captured (1 with failed items), 0 refused, 0 skipped by the archive, 0 not loaded" \
  "$E2E_TMP/run.log" || e2e_fail "the QR failure was not counted"
grep -q -F "  https://detail.tmall.com/item.htm?id=700123456790&answer=2.0: 商品二维码下载失败" \
  "$E2E_TMP/run.log" || e2e_fail "the QR failure was not named"

# 7. Ctrl+W in the run's window closes its view while the page loads: the page fails with a
# clear line, nothing crashes, and with no window left the run ends with status 1.
waiting="https://item.taobao.com/item.htm?answer=none"
"$E2E_APP" --collect=product -v "$waiting" "--save-location=$out" --timeout=120 \
  > /dev/null 2> "$E2E_TMP/ctrlw.log" &
run_pid=$!
e2e_wait_for 60 grep -q -x -F "$waiting: opening" "$E2E_TMP/ctrlw.log" || {
  kill -KILL "$run_pid"
  e2e_fail "the page never opened"
}
window=$(e2e_windows --onlyvisible --name '^Trawlbox' | head -n1)
[[ -n $window ]] || e2e_fail "no window of the run"
xdotool windowfocus --sync "$window" key --clearmodifiers ctrl+w
ended() { ! kill -0 "$run_pid" 2>/dev/null || grep -q '^State:.*Z' "/proc/$run_pid/status"; }
e2e_wait_for 60 ended || { kill -KILL "$run_pid"; e2e_fail "the run did not end after Ctrl+W"; }
status=0
wait "$run_pid" || status=$?
[[ $status -eq 1 ]] || e2e_fail "Ctrl+W: exit status $status, expected 1"
grep -q -x -F "$waiting: the window was closed; the page is not captured" "$E2E_TMP/ctrlw.log" ||
  e2e_fail "no line for the closed window"
! grep -q -e 'AddressSanitizer' -e 'Segmentation' -e 'CRITICAL' "$E2E_TMP/ctrlw.log" ||
  e2e_fail "the program reported a fault"

# 8. SIGTERM while the page's script does not answer (the page keeps itself busy): the run
# still ends with status 143, well before the script's own 30 s bound.
stalled="https://detail.tmall.com/item.htm?id=700123456789&stall=second"
"$E2E_APP" --collect=product -v "$stalled" "--save-location=$out" --categories=main \
  > /dev/null 2> "$E2E_TMP/stall.log" &
run_pid=$!
e2e_wait_for 60 grep -q -x -F "$stalled: capturing" "$E2E_TMP/stall.log" || {
  kill -KILL "$run_pid"
  e2e_fail "the stalled page was never tried"
}
kill -TERM "$run_pid"
# The run gives a command in flight 4 s; 15 s is generous and still far below 30 s.
e2e_wait_for 15 ended || {
  kill -KILL "$run_pid"
  e2e_fail "SIGTERM did not end the run with a script in flight"
}
status=0
wait "$run_pid" || status=$?
[[ $status -eq 143 ]] || e2e_fail "SIGTERM gave status $status, expected 143"

e2e_log "PASS"
