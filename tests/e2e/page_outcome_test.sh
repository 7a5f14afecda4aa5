#!/usr/bin/env bash
# What a run says of a page is the page's own: a page whose load fails ends "not loaded",
# with no folder and no product of the page before it in its report line, and an address no
# shop takes is refused at once, with the same refusal in every run.
# Usage: page_outcome_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"

out=$E2E_TMP/out
mkdir -p "$out"
taobao=https://item.taobao.com/item.htm?id=680123456789
broken="https://item.jd.com/100012345678.html?connection=reset"

# 1. A product, then a page whose load fails: the second is not filed as the first.
collect --collect=product "$taobao" "$broken" "--save-location=$out" "--subfolder-rule={id}" \
  --categories=main "--report=$E2E_TMP/report.jsonl" --timeout=30
[[ $status -eq 1 ]] || e2e_fail "exit status $status, expected 1"
[[ -f "$out/680123456789/主图/主图_1.jpg" ]] || e2e_fail "the first product was not captured"
[[ $(find "$out" -mindepth 1 -maxdepth 1 | wc -l) -eq 1 ]] ||
  e2e_fail "a folder besides the first product's: $(ls "$out")"
grep -q -F "  $broken: not loaded: " "$E2E_TMP/run.log" || e2e_fail "no not-loaded line"
grep -q -F "] $broken: failed: not loaded: " "$E2E_TMP/run.log" || e2e_fail "no page line"
python3 - "$E2E_TMP/report.jsonl" "$broken" <<'PY' || e2e_fail "the report line of the page that did not load"
import json, sys
lines = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
page = [o for o in lines if o["address"] == sys.argv[2]]
assert len(page) == 1, lines
o = page[0]
assert o["captured"] is False and o["refusal"].startswith("not loaded: "), o
assert o["shop"] is None and o["productId"] is None and o["title"] is None, o
assert o["folder"] is None and o["filesWritten"] == 0, o
PY

# 2. An address no shop takes: the same refusal in three runs, without opening it.
for run in 1 2 3; do
  collect --collect=product "https://example.org/item/$run" "--save-location=$out"
  [[ $status -eq 1 ]] || e2e_fail "run $run: exit status $status, expected 1"
  has_line "https://example.org/item/$run: [提示] 当前网页暂不支持"
  has_line "  https://example.org/item/$run: 当前网页暂不支持"
  ! grep -q -F "example.org/item/$run: opening" "$E2E_TMP/run.log" || e2e_fail "run $run opened it"
done

e2e_log "PASS"
