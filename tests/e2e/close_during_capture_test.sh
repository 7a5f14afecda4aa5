#!/usr/bin/env bash
# Closing the main window while a product capture downloads (slow pictures): the program
# ends cleanly with status 0, and the product folder holds only complete files.
# Usage: close_during_capture_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"

out=$E2E_TMP/out
mkdir -p "$out"
printf '[保存设置]\n保存路径=%s\n保存到子文件夹=1\n子文件夹名称={id}\n[下载设置]\n主图=1\nSKU图=0\n详情图=0\n商品视频=0\n商品参数=0\n' \
  "$out" > "$E2E_APP_DIR/config.ini"

e2e_start_program "--initialUri=https://item.taobao.com/item.htm?answer=2.0"
e2e_wait_for 60 grep -q 'data.get/2.0/' "$E2E_TMP/proxy.log" || e2e_fail "the page never asked"
e2e_wait_page_loaded
e2e_wait_answer_in_page
e2e_ui press "采集商品信息" || e2e_fail "cannot press the button"
e2e_wait_for 30 bash -c "xdotool search --onlyvisible --name '^下载进度$' >/dev/null 2>&1" ||
  e2e_fail "no progress dialog"
# The first slow picture is on its way: close the main window through its close box.
e2e_wait_for 30 grep -q 'img.alicdn.com/slow/a.jpg' "$E2E_TMP/proxy.log" || e2e_fail "no download"
# Its file in progress is there.
e2e_wait_for 30 bash -c "find '$out' -name '.*' -type f | grep -q ." || e2e_fail "no file in progress"
main=$(e2e_windows --onlyvisible --name '^Trawlbox' | head -n1)
python3 "$E2E_LIB/close_window.py" "$main"

ended() { ! kill -0 "$E2E_APP_PID" 2>/dev/null || grep -q '^State:.*Z' "/proc/$E2E_APP_PID/status"; }
e2e_wait_for 60 ended || e2e_fail "the program did not end after its window was closed"
status=0
wait "$E2E_APP_PID" || status=$?
E2E_APP_PID=
[[ $status -eq 0 ]] || e2e_fail "the program ended with status $status"
grep -q -e 'AddressSanitizer' -e 'Segmentation' -e 'CRITICAL' "$E2E_TMP/app.stderr" &&
  e2e_fail "the program reported a fault: $(grep -e 'AddressSanitizer' -e 'Segmentation' -e CRITICAL "$E2E_TMP/app.stderr")"

folder=$out/680123456789
[[ -f "$folder/元数据.txt" ]] || e2e_fail "the capture had not started"
leftovers=$(find "$out" -name '.*' -type f)
[[ -z "$leftovers" ]] || e2e_fail "files in progress were left: $leftovers"
for picture in "$folder"/主图/*; do
  [[ -e "$picture" ]] || continue
  cmp -s "$E2E_FIXTURES/img.alicdn.com/slow/a.jpg" "$picture" || e2e_fail "$picture is not complete"
done
count=$(find "$folder/主图" -type f 2>/dev/null | wc -l)
((count < 4)) || e2e_fail "the capture ran to its end; the window was closed too late"
e2e_log "PASS ($count of 4 pictures saved before the window closed)"
