#!/usr/bin/env bash
# Unattended runs that shops tolerate: --delay pauses before each page a window opens (read
# from the fixture proxy's request times); a page that lands on the shop's login page waits
# for a person, who logs in in the run's window, and is then captured (status 0), while
# --wait-for-person=0 fails such a page at once and goes on; --shard=K/N runs split a list
# once between them, their reports concatenating into one.
# Usage: paced_collection_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"
printf '[保存设置]\n保存路径=/nowhere\n' > "$E2E_APP_DIR/config.ini"

pdd="https://mobile.yangkeduo.com/goods.html?goods_id"
walled="https://item.taobao.com/item.htm?id=680123456789&wall=1"
login="https://login.taobao.com/member/login.jhtml"
common=(--collect=product "--subfolder-rule={id}" --categories=main --timeout=30)

# 1. --delay=0.5-0.5: each page of the list is asked for at least 0.5 s after the last
# request of the page before it (its last picture), where without a pause it follows at once.
: > "$E2E_TMP/proxy.log"
collect "${common[@]}" "$pdd=201" "$pdd=202" "$pdd=203" "--save-location=$E2E_TMP/paced" \
  --delay=0.5-0.5
[[ $status -eq 0 ]] || e2e_fail "the paced run ended with $status"
python3 - "$E2E_TMP/proxy.log" <<'PY' || e2e_fail "page openings closer than the delay"
import sys
requests = []
for line in open(sys.argv[1], encoding="utf-8"):
    parts = line.split()
    if len(parts) == 3:
        requests.append((float(parts[2]), parts[1]))
requests.sort()
pages = [i for i, (_, address) in enumerate(requests) if "/goods.html?goods_id=20" in address]
assert len(pages) == 3, requests
for i in pages[1:]:
    gap = requests[i][0] - requests[i - 1][0]
    print("gap before %s: %.3f s" % (requests[i][1], gap), file=sys.stderr)
    assert gap >= 0.5, (requests[i - 1], requests[i])
PY
grep -q -E '^3 pages captured in [0-9.]+ s: [0-9.]+ pages per minute$' "$E2E_TMP/run.log" ||
  e2e_fail "no pages per minute in the summary"

# 2. --wait-for-person=0: the walled page fails at once with the reason, the next is captured.
collect "${common[@]}" "$walled" "$pdd=301" "--save-location=$E2E_TMP/nobody" --wait-for-person=0
[[ $status -eq 1 ]] || e2e_fail "--wait-for-person=0 ended with $status"
grep -q -F "$walled: 停在登录或验证页面，本次运行不等待（--wait-for-person=0）：$login" "$E2E_TMP/run.log" ||
  e2e_fail "no reason line for the walled page"
[[ -f "$E2E_TMP/nobody/301/主图/主图_1.jpg" ]] || e2e_fail "the page after the walled one"
[[ ! -d "$E2E_TMP/nobody/680123456789" ]] || e2e_fail "the walled page was captured"

# 3. The default: the run waits at the login page and asks for a person; the test logs in in
# that window (a click on the fixture login page sets the shop's cookie and goes back); the
# page is opened again, captured, and the run ends with 0.
mkdir -p "$E2E_TMP/person"
"$E2E_APP" -v "${common[@]}" "$walled" "$pdd=302" "--save-location=$E2E_TMP/person" \
  > /dev/null 2> "$E2E_TMP/person.log" &
run_pid=$!
e2e_wait_for 90 grep -q -F "$walled: 需要登录或验证：请在弹出的窗口中登录或通过验证" "$E2E_TMP/person.log" ||
  e2e_fail "the run never asked for a person"
# Waiting: the next page of the list is not opened meanwhile (a short look, commented: only to
# see that something does NOT happen).
sleep 1
! grep -q -F "$pdd=302: opening" "$E2E_TMP/person.log" || e2e_fail "a page opened while waiting"
e2e_log_in_at_wall "$E2E_TMP/person.log" "$walled"
e2e_wait_for 120 bash -c "! kill -0 $run_pid 2>/dev/null" || e2e_fail "the run did not end"
status=0
wait "$run_pid" || status=$?
grep -v -e WebKit -e '^$' "$E2E_TMP/person.log" | tail -n 20 >&2 || true
[[ $status -eq 0 ]] || e2e_fail "the run with a person ended with $status"
is_jpeg "$E2E_TMP/person/680123456789/主图/主图_1.jpg"
grep -q -E "^\[1/2\] $(sed 's/[.?&]/\\&/g' <<<"$walled"): [0-9]+ files?$" "$E2E_TMP/person.log" ||
  e2e_fail "the walled page was not captured"
[[ -f "$E2E_TMP/person/302/主图/主图_1.jpg" ]] || e2e_fail "the run did not go on"

# 4. Two parts of one list: each page captured by exactly one of them; reports concatenate.
printf '%s\n' "$pdd=401" "$pdd=402" "$pdd=403" "$pdd=404" "$pdd=405" > "$E2E_TMP/list.txt"
for part in 0 1; do
  collect "${common[@]}" "--from=$E2E_TMP/list.txt" "--save-location=$E2E_TMP/shards" \
    "--shard=$part/2" "--report=$E2E_TMP/part$part.jsonl"
  [[ $status -eq 0 ]] || e2e_fail "part $part ended with $status"
done
cat "$E2E_TMP/part0.jsonl" "$E2E_TMP/part1.jsonl" > "$E2E_TMP/all.jsonl"
python3 - "$E2E_TMP/all.jsonl" "$E2E_TMP/list.txt" <<'PY' || e2e_fail "the parts do not cover the list once"
import json, sys
reported = sorted(json.loads(line)["address"] for line in open(sys.argv[1], encoding="utf-8"))
listed = sorted(open(sys.argv[2], encoding="utf-8").read().split())
assert reported == listed, (reported, listed)
PY
[[ $(find "$E2E_TMP/shards" -mindepth 1 -maxdepth 1 -type d | wc -l) -eq 5 ]] || e2e_fail "folders of the parts"

e2e_log "PASS"
