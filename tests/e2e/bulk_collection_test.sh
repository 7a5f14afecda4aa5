#!/usr/bin/env bash
# Unattended collection at scale: a list captured with --jobs=3 gives the same folders, byte
# for byte, as with --jobs=1; a run killed (SIGKILL) in the middle of a download and started
# again with the same archive captures only the rest and ends with the same folders; SIGINT
# ends with status 130, no partial file, and an archive and report that hold the finished
# pages only, also when it reaches the web processes as Ctrl+C in a terminal does; the report
# is JSON Lines with one object per page; closing one window of a --jobs=2 run fails the page
# in it and the other window captures the rest.
# Usage: bulk_collection_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"
printf '[保存设置]\n保存路径=/nowhere\n' > "$E2E_APP_DIR/config.ini"

# Five product pages; the third downloads slow pictures (2 s each), so a run can be stopped
# in the middle of it.
slow="https://item.taobao.com/item.htm?answer=2.0"
pdd="https://mobile.yangkeduo.com/goods.html?goods_id"
printf '%s\n' "$pdd=101" "$pdd=102" "$slow" "$pdd=103" "$pdd=104" > "$E2E_TMP/pages.txt"
count=5

# start_collect <name> <arguments...>: starts a run into $E2E_TMP/<name>; the pid in $run_pid.
start_collect() {
  local name=$1
  shift
  mkdir -p "$E2E_TMP/$name"
  "$E2E_APP" --collect=product -v "--from=$E2E_TMP/pages.txt" "--save-location=$E2E_TMP/$name" \
    "--subfolder-rule={id}" --categories=main,sku,detail,video,spec --timeout=30 "$@" \
    >> "$E2E_TMP/$name.out" 2>> "$E2E_TMP/$name.log" &
  run_pid=$!
}
# finish_collect: waits for the run; its status in $status.
finish_collect() {
  status=0
  wait "$run_pid" || status=$?
}
same_tree() { diff -r "$E2E_TMP/$1" "$E2E_TMP/$2" >&2 || e2e_fail "$2 differs from $1"; }
# wait_slow_download: waits until one more slow picture is asked for; the one before it is
# complete and this one is on its way.
wait_slow_download() {
  local before
  before=$(grep -c 'img.alicdn.com/slow/b.jpg' "$E2E_TMP/proxy.log" || true)
  e2e_wait_for 60 bash -c "(( \$(grep -c 'img.alicdn.com/slow/b.jpg' '$E2E_TMP/proxy.log') > $before ))" ||
    e2e_fail "the slow page never downloaded"
}
partial_files() { find "$E2E_TMP/$1" -name '.*part-*' | wc -l; }
# report_check <report> <expected objects>: JSON Lines, one object per page, the members.
report_check() {
  python3 - "$1" "$2" <<'PY' || e2e_fail "report $1"
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
objects = [json.loads(line) for line in lines]
assert len(objects) == int(sys.argv[2]), (len(objects), sys.argv[2])
keys = {"address", "shop", "productId", "title", "folder", "filesWritten", "failedItems",
        "refusal", "code", "startedAt", "endedAt", "seconds", "skipped", "captured"}
for o in objects:
    assert isinstance(o, dict) and set(o) == keys, o
PY
}

# 1. Uninterrupted, one page at a time: the reference folders, archive and report.
start_collect one "--archive=$E2E_TMP/one.archive" "--report=$E2E_TMP/one.jsonl"
finish_collect
[[ $status -eq 0 ]] || e2e_fail "--jobs=1 ended with $status"
[[ $(find "$E2E_TMP/one" -mindepth 1 -maxdepth 1 -type d | wc -l) -eq $count ]] || e2e_fail "folders"
[[ $(wc -l < "$E2E_TMP/one.archive") -eq $count ]] || e2e_fail "archive of the full run"
grep -q -x -F "taobao 680123456789 $slow" "$E2E_TMP/one.archive" || e2e_fail "archive line"
report_check "$E2E_TMP/one.jsonl" $count
python3 -c '
import json, sys
o = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")][2]
assert o["shop"] == "taobao" and o["productId"] == "680123456789", o
assert o["filesWritten"] == int(sys.argv[2]) and o["title"] == "陶瓷马克杯 大容量 😀", o
assert o["captured"] and not o["skipped"] and o["failedItems"] == [] and o["refusal"] is None, o
' "$E2E_TMP/one.jsonl" "$(find "$E2E_TMP/one/680123456789" -type f | wc -l)" ||
  e2e_fail "report object of the Taobao page"
grep -q -E '^5 pages captured in [0-9.]+ s: [0-9.]+ pages per minute$' "$E2E_TMP/one.log" ||
  e2e_fail "no pages per minute in the summary"

# 2. Three at a time: the same folders, and the pages really overlapped.
start_collect three --jobs=3
finish_collect
[[ $status -eq 0 ]] || e2e_fail "--jobs=3 ended with $status"
same_tree one three
python3 - "$E2E_TMP/three.log" <<'PY' || e2e_fail "--jobs=3 never had two pages open at once"
import sys
open_pages, most = set(), 0
for line in open(sys.argv[1], encoding="utf-8"):
    address, _, rest = line.rstrip("\n").partition(": ")
    if rest == "opening":
        open_pages.add(address)
    elif rest.startswith("[提示] 商品信息采集完毕"):
        open_pages.discard(address)
    most = max(most, len(open_pages))
sys.exit(0 if most >= 2 else 1)
PY

# 3. Killed in the middle of the slow page's download, then started again.
start_collect killed "--archive=$E2E_TMP/killed.archive"
wait_slow_download
[[ $(partial_files killed) -gt 0 ]] || e2e_fail "no download in progress to kill"
kill -KILL "$run_pid"
finish_collect
[[ $(wc -l < "$E2E_TMP/killed.archive") -eq 2 ]] || e2e_fail "archive after the kill: $(cat "$E2E_TMP/killed.archive")"
: > "$E2E_TMP/killed.log"
start_collect killed "--archive=$E2E_TMP/killed.archive"
finish_collect
[[ $status -eq 0 ]] || e2e_fail "the resumed run ended with $status"
for page in "$pdd=101" "$pdd=102"; do
  grep -q -x -F "$page: already in the archive; skipped" "$E2E_TMP/killed.log" || e2e_fail "$page not skipped"
  ! grep -q -x -F "$page: opening" "$E2E_TMP/killed.log" || e2e_fail "$page opened again"
done
[[ $(grep -c ': opening$' "$E2E_TMP/killed.log") -eq 3 ]] || e2e_fail "the resumed run opened more than the rest"
same_tree one killed
[[ $(sort "$E2E_TMP/killed.archive" | uniq -d | wc -l) -eq 0 ]] || e2e_fail "a page archived twice"
[[ $(wc -l < "$E2E_TMP/killed.archive") -eq $count ]] || e2e_fail "archive after the resumed run"

# 4. SIGINT in the middle of the slow page: status 130, no partial file, records consistent.
start_collect stopped "--archive=$E2E_TMP/stopped.archive" "--report=$E2E_TMP/stopped.jsonl"
wait_slow_download
kill -INT "$run_pid"
finish_collect
[[ $status -eq 130 ]] || e2e_fail "SIGINT gave status $status"
[[ $(partial_files stopped) -eq 0 ]] || e2e_fail "a partial file stayed"
[[ $(wc -l < "$E2E_TMP/stopped.archive") -eq 2 ]] || e2e_fail "archive after SIGINT: $(cat "$E2E_TMP/stopped.archive")"
report_check "$E2E_TMP/stopped.jsonl" 2
python3 - "$E2E_TMP/stopped.jsonl" "$E2E_TMP/stopped.archive" <<'PY' || e2e_fail "report and archive disagree"
import json, sys
reported = [json.loads(line)["address"] for line in open(sys.argv[1], encoding="utf-8")]
archived = [line.rstrip("\n").split(" ", 2)[2] for line in open(sys.argv[2], encoding="utf-8")]
sys.exit(0 if reported == archived else 1)
PY


# 5. Ctrl+C in a terminal reaches the whole process group, the web processes too: the run
# still ends by itself with status 130 and complete files only.
mkdir -p "$E2E_TMP/group"
setsid "$E2E_APP" --collect=product "--from=$E2E_TMP/pages.txt" "--save-location=$E2E_TMP/group" \
  "--subfolder-rule={id}" --categories=main,sku,detail,video,spec --timeout=30 \
  "--archive=$E2E_TMP/group.archive" > /dev/null 2> "$E2E_TMP/group.log" &
run_pid=$!
wait_slow_download
kill -INT -- "-$run_pid"
e2e_wait_for 60 bash -c "! kill -0 $run_pid 2>/dev/null" || e2e_fail "Ctrl+C for the group: the run did not end"
finish_collect
[[ $status -eq 130 ]] || e2e_fail "Ctrl+C for the group gave status $status"
[[ $(partial_files group) -eq 0 ]] || e2e_fail "a partial file stayed after Ctrl+C for the group"
[[ $(wc -l < "$E2E_TMP/group.archive") -eq 2 ]] || e2e_fail "archive after Ctrl+C for the group"

# 6. Two at a time; the window of the slow page is closed by its person during the download:
# that page fails with a line and is neither archived nor left half-written, the other window
# captures the rest, and the run ends by itself with status 1.
start_collect closed --jobs=2 "--archive=$E2E_TMP/closed.archive" "--report=$E2E_TMP/closed.jsonl"
wait_slow_download
window=$(e2e_windows --onlyvisible --name '淘宝网' | head -n1)
[[ -n $window ]] || e2e_fail "no window shows the slow page"
python3 "$E2E_LIB/close_window.py" "$window"
ended() { ! kill -0 "$run_pid" 2>/dev/null || grep -q '^State:.*Z' "/proc/$run_pid/status"; }
e2e_wait_for 120 ended || {
  kill -KILL "$run_pid"
  e2e_fail "the run did not end after one of its windows was closed"
}
finish_collect
[[ $status -eq 1 ]] || e2e_fail "closing a window of the run gave status $status"
grep -q -x -F "$slow: the window was closed; the page is not captured" "$E2E_TMP/closed.log" ||
  e2e_fail "no line for the closed window"
[[ $(partial_files closed) -eq 0 ]] || e2e_fail "a partial file stayed after the window was closed"
! grep -q -F "$slow" "$E2E_TMP/closed.archive" || e2e_fail "the page of the closed window was archived"
python3 - "$E2E_TMP/closed.jsonl" "$slow" <<'PY' || e2e_fail "report after the window was closed"
import json, sys
objects = {o["address"]: o for o in map(json.loads, open(sys.argv[1], encoding="utf-8"))}
assert len(objects) == 5, objects.keys()
closed = objects.pop(sys.argv[2])
assert closed["refusal"] == "the window was closed" and closed["code"] == "window-closed", closed
assert all(o["captured"] for o in objects.values()), objects
PY

e2e_log "PASS"
