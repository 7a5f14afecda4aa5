#!/usr/bin/env bash
# The unattended run as people who know bulk downloaders use it: the README's first command
# on a fresh copy without config.ini (the list from standard input) captures whole products,
# one {id} folder each; standard error that is no terminal holds one line per page, the
# totals and every failed item and page not captured by name, and none of the browser
# engine's warnings; -q keeps errors and the summary only; a save location that cannot be
# used ends with status 2 before any page opens; the argument conventions (--opt VALUE,
# --version, an unknown option, no display) and the report's codes and times.
# Usage: command_line_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"
[[ ! -e "$E2E_APP_DIR/config.ini" ]] || e2e_fail "the fresh copy has a config.ini"

taobao="https://item.taobao.com/item.htm?id=680123456789"
pdd="https://mobile.yangkeduo.com/goods.html?goods_id=424242"
elsewhere="https://img.alicdn.com/imgextra/main_red.jpg"
incomplete="https://shop1234.weidian.com/item.html?itemID=5123456790&answer=2.0"
out=$E2E_TMP/out

# run <arguments...>: the program with standard error to a file (no terminal); its status in
# $status, its standard error in $E2E_TMP/err.
run() {
  status=0
  timeout 300 "$E2E_APP" "$@" > "$E2E_TMP/stdout" 2> "$E2E_TMP/err" || status=$?
}
line() { grep -q -x -F -- "$1" "$E2E_TMP/err" || e2e_fail "no line: $1 in:
$(cat "$E2E_TMP/err")"; }

# 1. The README's first command, the list from standard input, values after a blank.
run --collect product --from=- --save-location "$out" --jobs 2 "--report=$E2E_TMP/report.jsonl" \
  < <(printf '%s\n' "$taobao" "$pdd" "$elsewhere")
[[ $status -eq 1 ]] || e2e_fail "exit status $status, expected 1 (a page no shop takes)"
[[ ! -e "$E2E_APP_DIR/config.ini" ]] || e2e_fail "the run wrote a config.ini"
[[ "$(ls "$out")" == $'424242\n680123456789' ]] || e2e_fail "not one {id} folder per product: $(ls "$out")"
img=$E2E_FIXTURES/img.alicdn.com/imgextra
same_file "$img/main_blue.jpg" "$out/680123456789/主图/主图_3.jpg"
same_file "$img/sku_purple.jpg" "$out/680123456789/SKU图/紫色.jpg"
[[ $(find "$out/680123456789" -type f | wc -l) -eq 11 ]] || e2e_fail "the Taobao product is not whole"
[[ -s "$out/424242/规格参数.txt" && -d "$out/424242/详情图片和视频" ]] ||
  e2e_fail "the Pinduoduo product is not whole"
# One line per page as it ends (in the order pages end), the totals, the pages not captured.
grep -q -E "^\[[123]/3\] $(sed 's/[.?]/\\&/g' <<<"$taobao"): 11 files$" "$E2E_TMP/err" ||
  e2e_fail "no page line for the Taobao page: $(cat "$E2E_TMP/err")"
grep -q -E "^\[[123]/3\] $(sed 's/[.?]/\\&/g' <<<"$pdd"): [0-9]+ files$" "$E2E_TMP/err" ||
  e2e_fail "no page line for the Pinduoduo page"
grep -q -E "^\[[123]/3\] $(sed 's/[.?]/\\&/g' <<<"$elsewhere"): failed: 当前网页暂不支持$" "$E2E_TMP/err" ||
  e2e_fail "no page line for the page no shop takes"
line "Done: 3 pages: 2 captured (0 with failed items), 1 refused, 0 skipped by the archive, 0 not loaded"
line "Not captured:"
line "  $elsewhere: 当前网页暂不支持"
grep -q -E '^2 pages captured in [0-9.]+ s: [0-9.]+ pages per minute$' "$E2E_TMP/err" ||
  e2e_fail "no pages per minute of the captured pages"
# Nothing else: no steps, items or messages of the window, no warning of the browser engine.
[[ $(wc -l < "$E2E_TMP/err") -eq 7 ]] || e2e_fail "more than the page lines and the summary:
$(cat "$E2E_TMP/err")"
# The report: a stable code beside each message, and RFC 3339 times.
python3 - "$E2E_TMP/report.jsonl" "$taobao" "$elsewhere" <<'PY' || e2e_fail "report codes and times"
import datetime, json, sys
pages = {o["address"]: o for o in map(json.loads, open(sys.argv[1], encoding="utf-8"))}
assert pages[sys.argv[2]]["code"] is None and pages[sys.argv[2]]["captured"], pages[sys.argv[2]]
assert pages[sys.argv[3]]["code"] == "unsupported", pages[sys.argv[3]]
for o in pages.values():
    start = datetime.datetime.fromisoformat(o["startedAt"].replace("Z", "+00:00"))
    end = datetime.datetime.fromisoformat(o["endedAt"].replace("Z", "+00:00"))
    assert o["startedAt"].endswith("Z") and start <= end, o
    assert abs((end - start).total_seconds() - o["seconds"]) < 0.01, o
PY

# 2. A failed item is counted on its page's line and named with its reason in the summary;
# -q keeps the errors and the summary only.
rm -rf "$out"
run --collect=product "$incomplete" "$pdd" "--save-location=$out" -q
[[ $status -eq 1 ]] || e2e_fail "the incomplete page: exit status $status, expected 1"
grep -q -E "^\[1/2\] .*: [0-9]+ files, [0-9]+ failed items?$" "$E2E_TMP/err" ||
  e2e_fail "no error line for the incomplete page: $(cat "$E2E_TMP/err")"
! grep -q -F "[2/2]" "$E2E_TMP/err" || e2e_fail "-q printed a page captured completely"
line "Done: 2 pages: 2 captured (1 with failed items), 0 refused, 0 skipped by the archive, 0 not loaded"
line "Failed items:"
grep -q -E "^  $(sed 's/[.?&]/\\&/g' <<<"$incomplete"): 主图1下载失败: .+" "$E2E_TMP/err" ||
  e2e_fail "the failed item is not named with its reason"

# 3. Save locations that cannot be used: status 2, one line naming the path and the system's
# reason, and no page asked for.
echo "a file" > "$E2E_TMP/file"
: > "$E2E_TMP/proxy.log"
for case in "use:$E2E_TMP/file" "make:$E2E_TMP/file/products"; do
  location=${case#*:}
  run --collect=product "$taobao" "--save-location=$location"
  [[ $status -eq 2 ]] || e2e_fail "save location $location: exit status $status, expected 2"
  line "trawlbox: cannot ${case%%:*} the save location $location: Not a directory"
done
run --collect=product "$taobao" "$pdd" "--save-location=$out" --subfolder-rule=
[[ $status -eq 2 ]] || e2e_fail "two products into one folder: exit status $status, expected 2"
grep -q -F -- "--subfolder-rule={id}" "$E2E_TMP/err" || e2e_fail "no way out named: $(cat "$E2E_TMP/err")"
[[ ! -s "$E2E_TMP/proxy.log" ]] || e2e_fail "a page was asked for: $(cat "$E2E_TMP/proxy.log")"

# 4. The argument conventions.
run --version
[[ $status -eq 0 && $(cat "$E2E_TMP/stdout") =~ ^trawlbox\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
  e2e_fail "--version: status $status, $(cat "$E2E_TMP/stdout")"
run --collect=product "$taobao" "--save-location=$out" --speed=9
[[ $status -eq 2 ]] || e2e_fail "an unknown option: exit status $status, expected 2"
line "trawlbox: unknown option --speed=9 (see trawlbox --help)"
[[ $(wc -l < "$E2E_TMP/err") -eq 1 ]] || e2e_fail "an argument error printed more than one line"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$E2E_APP" --collect=product "$taobao" "--save-location=$out" \
  > /dev/null 2> "$E2E_TMP/err" || status=$?
[[ $status -eq 3 ]] || e2e_fail "no display: exit status $status, expected 3"
grep -q -F "xvfb-run -a" "$E2E_TMP/err" || e2e_fail "no way to run without a display named"
[[ $(wc -l < "$E2E_TMP/err") -eq 1 ]] || e2e_fail "no display: more than one line: $(cat "$E2E_TMP/err")"

e2e_log "PASS"
