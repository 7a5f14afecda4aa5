#!/usr/bin/env bash
# A run resumed over a long archived list answers SIGTERM while it goes through the list: it
# ends within the stop's 5 s with status 143, leaves the archive as it was, and its report holds
# one whole line for each address it skipped before the stop, in the list's order.
# Usage: archived_stop_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"
printf '[保存设置]\n保存路径=/nowhere\n' > "$E2E_APP_DIR/config.ini"

# 10,000 product pages an earlier run archived (never opened: no fixture serves them), then the
# page with slow pictures, which keeps the run busy if the list was skipped through before the
# signal arrived.
archived=10000
slow="https://item.taobao.com/item.htm?answer=2.0"
python3 - "$E2E_TMP" "$archived" "$slow" <<'PY'
import sys
folder, count, slow = sys.argv[1], int(sys.argv[2]), sys.argv[3]
with open(folder + "/pages.txt", "w") as pages, open(folder + "/archive.txt", "w") as archive:
    for i in range(count):
        address = "https://item.taobao.com/item.htm?id=%d" % (500000 + i)
        pages.write(address + "\n")
        archive.write("taobao %d %s\n" % (500000 + i, address))
    pages.write(slow + "\n")
PY
cp "$E2E_TMP/archive.txt" "$E2E_TMP/archive.before"

mkdir -p "$E2E_TMP/out"
"$E2E_APP" --collect=product "--from=$E2E_TMP/pages.txt" "--save-location=$E2E_TMP/out" \
  "--subfolder-rule={id}" --categories=main,detail --timeout=30 \
  "--archive=$E2E_TMP/archive.txt" "--report=$E2E_TMP/report.jsonl" \
  > /dev/null 2> "$E2E_TMP/run.log" &
run_pid=$!
e2e_wait_for 60 grep -q -m1 ': skipped: already in the archive$' "$E2E_TMP/run.log" ||
  e2e_fail "the run never skipped an archived page"
kill -TERM "$run_pid"
ended() { ! kill -0 "$run_pid" 2>/dev/null || grep -q '^State:.*Z' "/proc/$run_pid/status"; }
# The bound is the one the program gives a stop (README: within about 5 s).
e2e_wait_for 5 ended || {
  kill -KILL "$run_pid"
  e2e_fail "SIGTERM was not answered within 5 s ($(grep -c 'skipped$' "$E2E_TMP/run.log") pages skipped)"
}
status=0
wait "$run_pid" || status=$?
[[ $status -eq 143 ]] || e2e_fail "SIGTERM gave status $status"
grep -q -x -F 'trawlbox: stopping; captures in progress end after their current item' \
  "$E2E_TMP/run.log" || e2e_fail "no line for the stop"
cmp -s "$E2E_TMP/archive.txt" "$E2E_TMP/archive.before" || e2e_fail "the archive changed"
python3 - "$E2E_TMP/report.jsonl" "$E2E_TMP/pages.txt" "$E2E_TMP/run.log" <<'PY' ||
import json, sys
reported = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
pages = open(sys.argv[2], encoding="utf-8").read().split()
skipped = [line for line in open(sys.argv[3], encoding="utf-8") if line.endswith(": skipped: already in the archive\n")]
assert len(reported) == len(skipped), (len(reported), len(skipped))
for page, o in zip(pages, reported):
    assert o["address"] == page and o["skipped"] and not o["captured"], o
PY
  e2e_fail "report after the stop"

e2e_log "PASS ($(wc -l < "$E2E_TMP/report.jsonl") of $archived archived pages skipped before the stop)"
