# Helpers of the shop capture tests (tests/e2e/<shop>_capture_test.sh); sourced after
# harness.sh, inside the sandbox, once the program is installed.
#
# The tests drive the program unattended (--collect): one start captures a whole list of
# pages, with no window to wait for, through the same command path as the panel's buttons.

# shop_capture_setup: the folder $E2E_TMP/out for the captures, and a config.ini whose save
# location goes nowhere and whose categories are all off, so that each run's command line
# says exactly what it saves.
shop_capture_setup() {
  mkdir -p "$E2E_TMP/out"
  printf '[保存设置]\n保存路径=/nowhere\n保存到子文件夹=0\n子文件夹名称=\n[下载设置]\n主图=0\nSKU图=0\n详情图=0\n商品视频=0\n商品参数=0\n' \
    > "$E2E_APP_DIR/config.ini"
}

# collect <arguments...>: runs the installed program to its end with -v; its exit status in
# $status, its standard error (one line per step, message, progress step and page, and the
# summary) in $E2E_TMP/run.log.
collect() {
  status=0
  timeout 300 "$E2E_APP" -v "$@" > "$E2E_TMP/run.out" 2> "$E2E_TMP/run.log" || status=$?
  grep -v -e WebKit -e '^$' -e 'GL video sink' "$E2E_TMP/run.log" >&2 || true
}

# has_line <line>: the run printed exactly this line.
has_line() { grep -q -x -F -- "$1" "$E2E_TMP/run.log" || e2e_fail "no line: $1"; }

# same_file <served file> <captured file>
same_file() { cmp -s "$1" "$2" || e2e_fail "$2 differs from the served $1"; }

# same_text <file> <text>: the file holds the text followed by one line feed per line.
same_text() {
  [[ -f "$1" ]] || e2e_fail "no file $1"
  [[ "$(cat "$1"; echo x)" == "$2"$'\n'x ]] || e2e_fail "$1 differs: $(cat "$1")"
}

# same_entries <folder> <relative path>...: the folder holds exactly these files and folders.
same_entries() {
  local folder=$1 expected found
  shift
  [[ -d "$folder" ]] || e2e_fail "no folder $folder"
  expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
  found=$(cd "$folder" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort)
  [[ "$found" == "$expected" ]] || e2e_fail "$folder holds:
$found
expected:
$expected"
}

# is_jpeg <file>
is_jpeg() {
  [[ $(head -c 2 "$1" | od -An -tx1 | tr -d ' ') == ffd8 ]] || e2e_fail "$1 is no JPEG picture"
}

# The window, as a person uses it.

# open_window <address>: starts the program on the page and waits for its main window.
open_window() { e2e_open_window "--initialUri=$1"; }


# press_until <button> <message when done> <message while the page is not ready>: presses the
# panel button, dismisses the message box, and presses again while the page is not ready yet
# (its data answers still on their way), as a person would.
press_until() {
  local button=$1 done=$2 early=$3 attempt before_done before_early
  for attempt in $(seq 30); do
    before_done=$(e2e_message_count "] $done")
    before_early=$(e2e_message_count "] $early")
    e2e_ui press "$button" || e2e_fail "cannot press $button"
    e2e_wait_for 90 bash -c "[[ \$(grep -c -F -- '] $done' '$E2E_TMP/app.stderr') -gt $before_done ||
      \$(grep -c -F -- '] $early' '$E2E_TMP/app.stderr') -gt $before_early ]]" ||
      e2e_fail "pressing $button gave neither \"$done\" nor \"$early\""
    e2e_ui answer "提示" 确定 || e2e_fail "could not dismiss the message"
    [[ $(e2e_message_count "] $done") -gt $before_done ]] && return 0
  done
  e2e_fail "pressing $button never gave \"$done\""
}

# is_clip_mp4 <file>: an MP4 (its index at the front) of the fixture clip's video and audio
# (tests/fixtures/media), 2 s long, as the media library reads it.
is_clip_mp4() {
  local file=$1 info
  [[ -f "$file" ]] || e2e_fail "no video $file"
  python3 - "$file" <<'PY' || e2e_fail "$file is no MP4 with its index at the front"
import struct, sys
data = open(sys.argv[1], "rb").read()
boxes, at = [], 0
while at + 8 <= len(data):
    size, kind = struct.unpack(">I4s", data[at:at + 8])
    if size == 1:
        size = struct.unpack(">Q", data[at + 8:at + 16])[0]
    if size < 8:
        break
    boxes.append(kind)
    at += size
assert boxes and boxes[0] == b"ftyp", boxes
assert b"moov" in boxes and b"mdat" in boxes and boxes.index(b"moov") < boxes.index(b"mdat"), boxes
PY
  info=$(gst-discoverer-1.0 "$file" 2>&1) || e2e_fail "the media library cannot read $file"
  grep -q -E "container( #0)?: Quicktime|container( #0)?: ISO MP4" <<<"$info" ||
    e2e_fail "$file: not an MP4 container: $info"
  grep -q "video #" <<<"$info" || e2e_fail "$file: no video stream"
  grep -q "audio #" <<<"$info" || e2e_fail "$file: no audio stream"
  local seconds
  seconds=$(sed -n 's/^ *Duration: \([0-9]*\):\([0-9]*\):\([0-9.]*\).*/\1 \2 \3/p' <<<"$info" |
    awk '{ print $1 * 3600 + $2 * 60 + $3 }')
  awk -v s="$seconds" 'BEGIN { exit !(s >= 1.8 && s <= 2.3) }' ||
    e2e_fail "$file lasts $seconds s, not the clip's 2 s (a lower variant?)"
}

# The product folder and comment file checks of the marketplace shops' tests; they read the
# served files from $E2E_FIXTURES.

# check_folder <folder> <expected file list>: the folder holds exactly these files; each line
# of the list is "<path in the folder>|<fixture file it must equal>".
check_folder() {
  local folder=$1 path source
  [[ -d "$folder" ]] || e2e_fail "no product folder $folder"
  while IFS='|' read -r path source; do
    [[ -z "$path" ]] && continue
    cmp -s "$E2E_FIXTURES/$source" "$folder/$path" || e2e_fail "$folder/$path is not the served $source"
  done <<< "$2"
  local expected actual
  expected=$( (echo 元数据.txt; echo 规格参数.txt; awk -F'|' 'NF {print $1}' <<< "$2") | sort)
  actual=$(cd "$folder" && find . -type f | sed 's|^\./||' | sort)
  [[ "$actual" == "$expected" ]] || e2e_fail "files of $folder: $actual"
}

# check_text <file> <expected content>: the file holds exactly the text and a final line feed
# (none when the text is empty).
check_text() {
  local expected=$2
  [[ -n "$expected" ]] && expected+=$'\n'
  [[ -f "$1" ]] || e2e_fail "no $1"
  cmp -s <(printf '%s' "$expected") "$1" || e2e_fail "$1 differs: $(cat "$1")"
}

# check_comments <file> <expected bytes, as printf format>
check_comments() {
  [[ -f "$1" ]] || e2e_fail "no $1"
  cmp -s <(printf "$2") "$1" || e2e_fail "$1 differs: $(od -c "$1" | head -40)"
}
