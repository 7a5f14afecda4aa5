#!/usr/bin/env bash
# A product page that carries no product data at all is refused at once, with a line that
# says what was missing, never after the page's time-out; the run goes on with the next page.
# Usage: no_product_data_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"
printf '[保存设置]\n保存路径=/nowhere\n' > "$E2E_APP_DIR/config.ini"

gone="https://www.aliexpress.com/item/1005000000000404.html"
next="https://mobile.yangkeduo.com/goods.html?goods_id=701"
collect --collect=product "$gone" "$next" "--save-location=$E2E_TMP/out" "--subfolder-rule={id}" \
  --categories=main --timeout=120 "--report=$E2E_TMP/report.jsonl"
[[ $status -eq 1 ]] || e2e_fail "exit status $status, expected 1"
has_line "$gone: [提示] 页面中没有商品数据（缺少 runParams.data），无法采集"
! grep -q -F "the page was not ready after" "$E2E_TMP/run.log" || e2e_fail "waited for the time-out"
[[ -f "$E2E_TMP/out/701/主图/主图_1.jpg" ]] || e2e_fail "the next page was not captured"
python3 - "$E2E_TMP/report.jsonl" <<'PY' || e2e_fail "the page was not refused at once"
import json, sys
page = json.loads(open(sys.argv[1], encoding="utf-8").readline())
print("refused after %.2f s: %s" % (page["seconds"], page["refusal"]), file=sys.stderr)
assert page["refusal"] == "页面中没有商品数据（缺少 runParams.data），无法采集", page
assert page["seconds"] < 60, page  # the time-out is 120 s
PY
e2e_log "PASS"
