#!/usr/bin/env bash
# A Pinduoduo goods page seen without a login carries no goods, and its data say a login is
# needed (needLogin: true) at the goods page's own address. An unattended run takes it for a
# login wall: with --wait-for-person=0 it fails at once with the reason; by default it waits,
# a person logs in in the run's window (a click on the fixture page sets the shop's cookie
# and reloads it), and the page is opened again and captured. A person at the window is told
# to log in there first. The script never throws on it.
# Usage: pinduoduo_login_wall_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"
printf '[保存设置]\n保存路径=/nowhere\n' > "$E2E_APP_DIR/config.ini"

walled="https://mobile.yangkeduo.com/goods_login.html?goods_id=515151"
next="https://mobile.yangkeduo.com/goods.html?goods_id=601"
common=(--collect=product "--subfolder-rule={id}" --categories=main --timeout=30)

# 1. Nobody waited for: the page fails at once, naming the page and what it asks for; the
# next page is captured.
collect "${common[@]}" "$walled" "$next" "--save-location=$E2E_TMP/nobody" --wait-for-person=0
[[ $status -eq 1 ]] || e2e_fail "--wait-for-person=0 ended with $status"
grep -q -F "$walled: 停在登录或验证页面，本次运行不等待（--wait-for-person=0）：$walled（页面数据要求登录）" \
  "$E2E_TMP/run.log" || e2e_fail "no reason line for the page that asks for a login"
! grep -q -F "the page was not ready after" "$E2E_TMP/run.log" || e2e_fail "waited for the time-out"
[[ ! -d "$E2E_TMP/nobody/515151" ]] || e2e_fail "the walled page was captured"
[[ -f "$E2E_TMP/nobody/601/主图/主图_1.jpg" ]] || e2e_fail "the page after the walled one"

# 2. The default: the run asks for a person, who logs in in the run's window; the page is
# opened again and captured with its goods.
mkdir -p "$E2E_TMP/person"
"$E2E_APP" "${common[@]}" "$walled" "--save-location=$E2E_TMP/person" \
  > /dev/null 2> "$E2E_TMP/person.log" &
run_pid=$!
e2e_wait_for 90 grep -q -F "$walled: 需要登录或验证：请在弹出的窗口中登录或通过验证" "$E2E_TMP/person.log" ||
  e2e_fail "the run never asked for a person"
e2e_log_in_at_wall "$E2E_TMP/person.log" "$walled"
e2e_wait_for 120 bash -c "! kill -0 $run_pid 2>/dev/null" || e2e_fail "the run did not end"
status=0
wait "$run_pid" || status=$?
grep -v -e WebKit -e '^$' "$E2E_TMP/person.log" | tail -n 20 >&2 || true
[[ $status -eq 0 ]] || e2e_fail "the run with a person ended with $status"
grep -q -F "商品名称: 保温杯 登录后可见" "$E2E_TMP/person/515151/元数据.txt" ||
  e2e_fail "the page was not captured with its goods"
is_jpeg "$E2E_TMP/person/515151/主图/主图_1.jpg"
# 3. A person at the window, not logged in, presses the product button: a clear message to log
# in there first, and nothing is saved.
mkdir -p "$E2E_TMP/window"
printf '[保存设置]\n保存路径=%s\n保存到子文件夹=1\n子文件夹名称={id}\n[下载设置]\n主图=1\n' \
  "$E2E_TMP/window" > "$E2E_APP_DIR/config.ini"
rm -rf "$E2E_APP_DIR/browser-data"  # the run's login is not this person's
: > "$E2E_TMP/proxy.log"
e2e_start_program "--initialUri=$walled"
e2e_wait_for 60 bash -c "xdotool search --onlyvisible --name '^Trawlbox' >/dev/null 2>&1" ||
  e2e_fail "no main window"
e2e_wait_for 60 grep -q 'goods_login.html' "$E2E_TMP/proxy.log" || e2e_fail "the page did not load"
e2e_ui press "采集商品信息" || e2e_fail "cannot press the product button"
e2e_wait_message "该页面需要登录后才显示商品信息：请先在本窗口中登录，登录后再点击采集" 90
e2e_ui answer "提示" "确定" || e2e_fail "could not dismiss the message"
[[ -z "$(ls -A "$E2E_TMP/window")" ]] || e2e_fail "something was saved for the page: $(ls "$E2E_TMP/window")"
e2e_log "PASS"
