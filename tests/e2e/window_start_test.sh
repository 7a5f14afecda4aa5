#!/usr/bin/env bash
# The program starts without a config.ini and shows its main window titled "Trawlbox" (menu,
# toolbar, settings panel, splash picture); Ctrl+N opens a second window; Ctrl+Q closes one,
# the close box the other, and the program then ends with status 0. A screenshot of the
# window is kept in <build>/test-artifacts/window_start.png for a person to look at.
# Usage: window_start_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"

program=$(realpath "$1")
artifacts=$(cd "$(dirname "$program")/.." && pwd)/test-artifacts
e2e_enter_sandbox "$@"
mkdir -p "$artifacts"

e2e_install_program "$program"
[[ ! -e "$E2E_APP_DIR/config.ini" ]] || e2e_fail "the copy must start without config.ini"
e2e_start_program

# A main window's title is "Trawlbox", followed by " - " and the page title once a page is shown.
main_windows() { e2e_windows --onlyvisible --name '^Trawlbox( - .*)?$'; }
window_count_is() { [[ $(main_windows | wc -l) -eq $1 ]]; }

# The window's id is taken from the same search that found exactly one: a later search may
# miss it for a moment while the start page sets its title.
first=
one_window() {
  local ids
  ids=$(main_windows)
  [[ -n "$ids" && $(wc -l <<<"$ids") -eq 1 ]] && first=$ids
}
e2e_wait_for 60 one_window || e2e_fail "no window titled Trawlbox"

read -r width height < <(xdotool getwindowgeometry --shell "$first" |
  awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
e2e_log "window $first is ${width}x${height}"
((width >= 800 && height >= 600)) || e2e_fail "window smaller than 800x600"

# Once it has drawn (a picture of the screen shows more than 100 colours), keep a picture.
colours=0
drawn() {
  e2e_screenshot "$artifacts/window_start.png"
  [[ -s "$artifacts/window_start.png" ]] || return 1
  colours=$(convert "$artifacts/window_start.png" -format %k info:)
  ((colours > 100))
}
e2e_wait_for 30 drawn || e2e_fail "the screenshot looks empty ($colours colours)"
e2e_log "screenshot $artifacts/window_start.png with $colours colours"

[[ $(e2e_message_count "MESSAGE [") -eq 0 ]] || e2e_fail "unexpected message box at start"

# Ctrl+N opens a second main window.
xdotool windowfocus --sync "$first"
xdotool key --clearmodifiers ctrl+n
e2e_wait_for 30 window_count_is 2 || e2e_fail "Ctrl+N opened no second window"
second=$(main_windows | grep -v -x "$first" | head -n1)

# Ctrl+Q closes the first; the program goes on with the second.
xdotool windowfocus --sync "$first"
xdotool key --clearmodifiers ctrl+q
e2e_wait_for 30 window_count_is 1 || e2e_fail "Ctrl+Q did not close the window"
# A program that wrongly ended with its first window would be gone within a moment: this
# short wait looks for an absence, which no condition can show sooner.
sleep 0.5
kill -0 "$E2E_APP_PID" 2>/dev/null || e2e_fail "the program ended while a window was open"

# The close box of the last window ends the program with status 0.
python3 "$E2E_LIB/close_window.py" "$second"
# Ended: gone, or a zombie waiting for its status.
program_ended() {
  ! kill -0 "$E2E_APP_PID" 2>/dev/null || grep -q '^State:.*Z' "/proc/$E2E_APP_PID/status" 2>/dev/null
}
e2e_wait_for 30 program_ended || e2e_fail "the program did not end after its last window closed"
status=0
wait "$E2E_APP_PID" || status=$?
E2E_APP_PID=
[[ $status -eq 0 ]] || e2e_fail "exit status $status"
[[ ! -e "$E2E_APP_DIR/config.ini" ]] || e2e_fail "closing must not write config.ini"
e2e_log "PASS"
