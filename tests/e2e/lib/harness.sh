# Shared set-up of the end-to-end tests; sourced by tests/e2e/*_test.sh.
#
# A test runs the real program against fixture shops, with nothing leaving the machine:
#  - it re-runs itself inside a private network and mount namespace (unshare), where only
#    the loopback interface exists;
#  - it makes a throw-away certificate authority and a server certificate for every fixture
#    host (the folder names under tests/e2e/fixtures), and bind-mounts a copy of the system's
#    CA bundle with that authority appended over the original, so WebKitGTK and libcurl
#    trust the fixture shops;
#  - it starts tests/e2e/lib/fixture_proxy.py and points http_proxy and https_proxy at it; the
#    proxy logs each request in $E2E_TMP/proxy.log and each answer, with its size and the
#    request's User-Agent, in $E2E_TMP/proxy.answers;
#  - it starts its own Xvfb;
#  - it copies the program into a fresh folder (config.ini lives beside the executable).
#
# A test may serve more hosts than the committed fixtures: when it defines the function
# e2e_prepare_fixtures before e2e_enter_sandbox, that function is called with an empty folder
# ($E2E_EXTRA_FIXTURES) to fill as <host>/<path> before the certificates are made. Files there
# are served as the committed fixtures are (tests put links to material read at run time
# there, such as the real pages of ../shared/corpus); a committed fixture wins over one there.
#
# Messages the program shows are also printed to its standard error as
# "MESSAGE [<title>] <text>"; e2e_wait_message waits for one and e2e_answer_box presses a
# key in the box, as a person would.

set -euo pipefail

E2E_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_ROOT=$(cd "$E2E_LIB/.." && pwd)
E2E_FIXTURES=$E2E_ROOT/fixtures

e2e_log() { echo "[e2e $(date +%H:%M:%S)] $*" >&2; }
e2e_fail() { e2e_log "FAIL: $*"; exit 1; }

# Re-runs the calling script inside the sandbox; returns inside it.
e2e_enter_sandbox() {
  if [[ -z "${TRAWLBOX_E2E_INSIDE:-}" ]]; then
    if [[ $(id -u) -ne 0 ]]; then
      exec unshare --map-root-user --net --mount --fork -- env TRAWLBOX_E2E_INSIDE=1 "$0" "$@"
    fi
    exec unshare --net --mount --fork -- env TRAWLBOX_E2E_INSIDE=1 "$0" "$@"
  fi
  ip link set lo up
  E2E_TMP=$(mktemp -d /tmp/trawlbox-e2e.XXXXXX)
  trap e2e_cleanup EXIT
  E2E_EXTRA_FIXTURES=$E2E_TMP/extra-fixtures
  mkdir -p "$E2E_EXTRA_FIXTURES"
  if declare -F e2e_prepare_fixtures >/dev/null; then
    e2e_prepare_fixtures "$E2E_EXTRA_FIXTURES"
  fi
  e2e_make_certificates
  e2e_start_proxy
  e2e_start_display
}

e2e_cleanup() {
  local status=$?
  [[ -n "${E2E_APP_PID:-}" ]] && kill "$E2E_APP_PID" 2>/dev/null || true
  [[ -n "${E2E_PROXY_PID:-}" ]] && kill "$E2E_PROXY_PID" 2>/dev/null || true
  [[ -n "${E2E_XVFB_PID:-}" ]] && kill "$E2E_XVFB_PID" 2>/dev/null || true
  [[ -n "${E2E_DBUS_PID:-}" ]] && kill "$E2E_DBUS_PID" 2>/dev/null || true
  if [[ $status -ne 0 && -f "$E2E_TMP/app.stderr" ]]; then
    e2e_log "program's standard error:"
    tail -n 60 "$E2E_TMP/app.stderr" >&2 || true
  fi
  [[ -n "${E2E_KEEP:-}" ]] || rm -rf "$E2E_TMP"
}

e2e_make_certificates() {
  local dir=$E2E_TMP/tls san="" host
  mkdir -p "$dir"
  for host in $( (ls "$E2E_FIXTURES"; ls "$E2E_EXTRA_FIXTURES") | sort -u); do
    san+="DNS:$host,"
  done
  san=${san%,}
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Trawlbox Test CA" \
    -keyout "$dir/ca.key" -out "$dir/ca.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=fixture shops" \
    -keyout "$dir/server.key" -out "$dir/server.csr" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$san" > "$dir/ext"
  openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" \
    -CAcreateserial -days 2 -extfile "$dir/ext" -out "$dir/server.pem" 2>/dev/null
  cat /etc/ssl/certs/ca-certificates.crt "$dir/ca.pem" > "$dir/bundle.crt"
  mount --bind "$dir/bundle.crt" /etc/ssl/certs/ca-certificates.crt
}

e2e_start_proxy() {
  python3 "$E2E_LIB/fixture_proxy.py" "$E2E_FIXTURES:$E2E_EXTRA_FIXTURES" "$E2E_TMP/tls/server.pem" \
    "$E2E_TMP/tls/server.key" "$E2E_TMP/proxy.port" "$E2E_TMP/proxy.answers" 2> "$E2E_TMP/proxy.log" &
  E2E_PROXY_PID=$!
  for _ in $(seq 100); do [[ -f "$E2E_TMP/proxy.port" ]] && break; sleep 0.05; done
  [[ -f "$E2E_TMP/proxy.port" ]] || e2e_fail "fixture proxy did not start"
  export http_proxy="http://127.0.0.1:$(cat "$E2E_TMP/proxy.port")"
  export https_proxy=$http_proxy HTTP_PROXY=$http_proxy HTTPS_PROXY=$http_proxy
  unset no_proxy NO_PROXY
}

e2e_start_display() {
  # A display number of our own, well away from the ones other tests and xvfb-run pick; a
  # display that does not answer is given up and another one tried.
  local attempt number
  for attempt in $(seq 10); do
    number=$((200 + RANDOM % 700))
    [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
    # -noreset: no reset when the display check's connection leaves just before the program's.
    Xvfb ":$number" -screen 0 1600x1000x24 -nolisten tcp -noreset 2> "$E2E_TMP/xvfb.log" &
    E2E_XVFB_PID=$!
    if e2e_wait_for 10 env DISPLAY=":$number" xdotool getdisplaygeometry >/dev/null 2>&1 &&
      kill -0 "$E2E_XVFB_PID" 2>/dev/null; then
      export DISPLAY=":$number"
      break
    fi
    kill "$E2E_XVFB_PID" 2>/dev/null || true
    E2E_XVFB_PID=
  done
  [[ -n "${E2E_XVFB_PID:-}" ]] || e2e_fail "Xvfb did not start"
  export GDK_BACKEND=x11
  unset NO_AT_BRIDGE
  # A session bus of our own: the accessibility bus that tests/e2e/lib/ui.py uses to press
  # buttons is started through it.
  local bus
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile)
  export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | head -n1)
  E2E_DBUS_PID=$(echo "$bus" | sed -n 2p)
}

# ui.py <command...>: see tests/e2e/lib/ui.py.
e2e_ui() { /usr/bin/python3 "$E2E_LIB/ui.py" "$@"; }

# e2e_install_program <trawlbox executable>: a private copy, with its assets folder.
e2e_install_program() {
  E2E_APP_DIR=$E2E_TMP/app
  mkdir -p "$E2E_APP_DIR"
  cp "$1" "$E2E_APP_DIR/trawlbox"
  local assets
  assets="$(dirname "$1")/assets"
  [[ -d "$assets" ]] && cp -r "$assets" "$E2E_APP_DIR/assets"
  E2E_APP=$E2E_APP_DIR/trawlbox
}

# e2e_windows <xdotool search arguments...>: the windows xdotool finds, one per line (none: no
# output, status 0). xdotool ends with an X error (BadWindow) when a window closes while it
# looks at it, as the program's boxes and splash do; the search is then made again.
e2e_windows() {
  local out attempt
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    if out=$(xdotool search "$@" 2>"$E2E_TMP/xdotool.err"); then
      [[ -z "$out" ]] || printf '%s\n' "$out"
      return 0
    fi
    grep -q 'X Error' "$E2E_TMP/xdotool.err" || return 0
    sleep 0.1
  done
  return 0
}

# e2e_start_program [arguments...]: starts the installed copy in the background.
e2e_start_program() {
  : > "$E2E_TMP/app.stderr"
  "$E2E_APP" "$@" > "$E2E_TMP/app.stdout" 2> "$E2E_TMP/app.stderr" &
  E2E_APP_PID=$!
}

# e2e_open_window [program options...]: starts the program and waits for its main window.
e2e_open_window() {
  e2e_start_program "$@"
  e2e_wait_for 60 bash -c "xdotool search --onlyvisible --name '^Trawlbox' >/dev/null 2>&1" ||
    e2e_fail "no main window"
}

# e2e_close_window: closes the main window as a person would and waits for the program's end.
e2e_close_window() {
  local id
  id=$(e2e_windows --onlyvisible --name '^Trawlbox' | head -n1)
  [[ -n "$id" ]] && python3 "$E2E_LIB/close_window.py" "$id" || true
  e2e_wait_for 30 bash -c "! kill -0 $E2E_APP_PID 2>/dev/null || grep -q '^State:.*Z' /proc/$E2E_APP_PID/status" ||
    e2e_fail "the program did not end"
  wait "$E2E_APP_PID" 2>/dev/null || true
  E2E_APP_PID=
}

# e2e_log_in_at_wall <run log> <walled page address>: a person logs in in the run's window at
# a fixture login wall (its page leaves the wall on a click): clicks into the page, which may
# still be loading, until the run says the window has left the wall.
e2e_log_in_at_wall() {
  local log=$1 walled=$2 window
  window=$(e2e_windows --onlyvisible --name '^Trawlbox' | head -n1)
  [[ -n "$window" ]] || e2e_fail "no window of the run"
  e2e_wait_for 60 bash -c "xdotool mousemove --window $window 300 400 click 1 2>/dev/null; sleep 0.5;
    grep -q -F '$walled: 已离开登录或验证页面，重新打开本页' '$log'" ||
    e2e_fail "logging in did not take the window off the login page"
}

# e2e_wait_for <seconds> <command...>: polls until the command succeeds.
e2e_wait_for() {
  local limit=$1 deadline
  shift
  deadline=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

e2e_message_count() { grep -c -F -- "$1" "$E2E_TMP/app.stderr" || true; }

# e2e_wait_message <text> [seconds]: waits for a "MESSAGE [...] <text>" line.
e2e_wait_message() {
  local text=$1 limit=${2:-60}
  e2e_wait_for "$limit" grep -q -F -- "] $text" "$E2E_TMP/app.stderr" ||
    e2e_fail "no message \"$text\" within ${limit}s"
}

# e2e_wait_page_loaded: waits until the main window's page has finished loading (the
# toolbar's "刷新" can then be pressed).
e2e_wait_page_loaded() {
  e2e_ui wait-enabled "刷新" || e2e_fail "the page never finished loading"
}

# e2e_wait_answer_in_page: waits until the program has re-created the shop's data answer in
# the fixture product page, which then ends its title with " [answer]".
e2e_wait_answer_in_page() {
  e2e_wait_for 60 bash -c "xdotool search --onlyvisible --name ' \[answer\]\$' >/dev/null 2>&1" ||
    e2e_fail "the data answer never reached the page"
}

# The top-level window whose title is exactly $1.
e2e_window() { e2e_windows --onlyvisible --name "^$1\$" | head -n1; }

# e2e_answer_box <title> <key>: presses a key in the message box with that title.
e2e_answer_box() {
  local id
  e2e_wait_for 30 bash -c "xdotool search --onlyvisible --name '^$1\$' >/dev/null 2>&1" ||
    e2e_fail "no box titled $1"
  id=$(e2e_window "$1")
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  sleep 0.2
  xdotool key --clearmodifiers "$2"
}

e2e_screenshot() { import -window root "$1" 2>/dev/null || true; }
