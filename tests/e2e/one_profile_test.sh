#!/usr/bin/env bash
# One browser profile, one running program: while a copy runs on a profile, a second copy on
# the same profile does not start. Unattended, it ends at once with status 2 and a line that
# names the profile and how to give another; with a window, it hands its start over to the
# running copy over the session bus (which opens a second window) and ends at once, and
# where no session bus is, it shows that in a box and ends with status 2 once the box is
# closed. A copy given a profile of its own starts as usual.
# Usage: one_profile_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"

e2e_enter_sandbox "$@"
e2e_install_program "$(realpath "$1")"
profile=$E2E_APP_DIR/browser-data/data  # a portable copy keeps its profile beside it

e2e_open_window --noinitialnavigation
first_pid=$E2E_APP_PID

# 1. Unattended, on the profile in use: status 2 and the line, no window, nothing captured.
mkdir -p "$E2E_TMP/out"
status=0
timeout 60 "$E2E_APP" --collect=product https://item.taobao.com/item.htm?id=1 \
  "--save-location=$E2E_TMP/out" > /dev/null 2> "$E2E_TMP/second.log" || status=$?
[[ $status -eq 2 ]] || e2e_fail "the unattended copy ended with $status"
grep -q -F "trawlbox: The browser profile $profile is in use by another running copy" \
  "$E2E_TMP/second.log" || e2e_fail "no line naming the profile: $(cat "$E2E_TMP/second.log")"
grep -q -F -- "--userdatafolder=FOLDER" "$E2E_TMP/second.log" || e2e_fail "no way to give another"
[[ -z "$(ls -A "$E2E_TMP/out")" ]] || e2e_fail "the refused copy wrote something"

# 2. With a window, on the profile in use: the running copy opens a second window, and the
# second start ends at once with status 0 (the bound is generous: it waits on nothing).
status=0
timeout 15 "$E2E_APP" > /dev/null 2> "$E2E_TMP/handed.log" || status=$?
[[ $status -eq 0 ]] || e2e_fail "the handed-over start ended with $status: $(cat "$E2E_TMP/handed.log")"
e2e_wait_for 60 bash -c "[[ \$(xdotool search --onlyvisible --pid $first_pid --name '^Trawlbox' | wc -l) -eq 2 ]]" ||
  e2e_fail "the running copy did not open a second window"
! grep -q -F "MESSAGE [Profile in use]" "$E2E_TMP/handed.log" || e2e_fail "a box for the handed-over start"
e2e_windows --onlyvisible --pid "$first_pid" --name '^Trawlbox' | tail -n1 | xargs -r python3 "$E2E_LIB/close_window.py"
e2e_wait_for 30 bash -c "[[ \$(xdotool search --onlyvisible --pid $first_pid --name '^Trawlbox' | wc -l) -eq 1 ]]" ||
  e2e_fail "the second window did not close"

# 2b. Without a session bus there is nobody to hand over to: the box says so; closing it ends
# the copy with 2.
env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR= "$E2E_APP" > /dev/null 2> "$E2E_TMP/third.log" &
third_pid=$!
e2e_wait_for 60 grep -q -F "MESSAGE [Profile in use] The browser profile $profile is in use" \
  "$E2E_TMP/third.log" || e2e_fail "no box for the window copy"
e2e_answer_box "Profile in use" Return
e2e_wait_for 30 bash -c "! kill -0 $third_pid 2>/dev/null || grep -q '^State:.*Z' /proc/$third_pid/status" ||
  e2e_fail "the window copy did not end after its box"
status=0
wait "$third_pid" || status=$?
[[ $status -eq 2 ]] || e2e_fail "the window copy ended with $status"

# 3. A profile of its own: the run starts (it gets as far as opening its page).
status=0
timeout 120 "$E2E_APP" --collect=product -v https://item.taobao.com/item.htm?id=1 \
  "--save-location=$E2E_TMP/out" --timeout=2 "--userdatafolder=$E2E_TMP/own" \
  > /dev/null 2> "$E2E_TMP/own.log" || status=$?
grep -q -F "https://item.taobao.com/item.htm?id=1: opening" "$E2E_TMP/own.log" ||
  e2e_fail "the copy with its own profile did not run (status $status): $(tail -n 5 "$E2E_TMP/own.log")"
! grep -q -F "is in use" "$E2E_TMP/own.log" || e2e_fail "its own profile was taken for in use"

# The first copy was never disturbed.
kill -0 "$first_pid" || e2e_fail "the first copy ended"
e2e_close_window
e2e_log "PASS"
