#!/usr/bin/env bash
# The program as installed with `cmake --install` into a fresh prefix: the usual layout (the
# program in bin/, its pages in share/trawlbox/, desktop entry, icons and metainfo named after
# the application id), a valid desktop entry and metainfo, and the installed copy at work
# under Xvfb: its window carries the application id as window class, it shows its start page
# from share/trawlbox/, keeps its settings and browser data in the user's folders (a private
# XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME) and nothing beside the executable, opens
# "打开位置" and clicked links of other kinds with the desktop's default application, and
# says so in a box when the desktop has none.
# Usage: installed_program_test.sh <build folder>
source "$(dirname "$0")/../e2e/lib/harness.sh"

build=$(realpath "$1")
app_id=io.github.trawlbox.Trawlbox
e2e_enter_sandbox "$@"

prefix=$E2E_TMP/prefix
cmake --install "$build" --prefix "$prefix" > "$E2E_TMP/install.log" ||
  e2e_fail "cmake --install failed: $(cat "$E2E_TMP/install.log")"

# --- Layout
expect_file() { [[ -f "$prefix/$1" ]] || e2e_fail "installed file missing: $1"; }
[[ -x "$prefix/bin/trawlbox" ]] || e2e_fail "no bin/trawlbox"
expect_file share/trawlbox/AppStartPage.html
[[ ! -e "$prefix/bin/assets" ]] || e2e_fail "pages installed beside the executable"
expect_file "share/applications/$app_id.desktop"
expect_file "share/metainfo/$app_id.metainfo.xml"
expect_file "share/icons/hicolor/scalable/apps/$app_id.svg"
for size in 16 22 24 32 48 64 128 256 512; do
  png=share/icons/hicolor/${size}x${size}/apps/$app_id.png
  expect_file "$png"
  [[ $(identify -format '%wx%h' "$prefix/$png") == "${size}x${size}" ]] ||
    e2e_fail "$png is not ${size}x${size}"
done
unexpected=$(cd "$prefix" && find . -type f | grep -v -E '^\./(bin/trawlbox|share/(trawlbox|applications|metainfo|icons/hicolor)/)' || true)
[[ -z "$unexpected" ]] || e2e_fail "unexpected installed files: $unexpected"

# --- Desktop entry and metainfo
entry=$prefix/share/applications/$app_id.desktop
desktop-file-validate "$entry" || e2e_fail "desktop-file-validate found faults"
appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" ||
  e2e_fail "appstreamcli found faults"
entry_value() { sed -n "s/^$1=//p" "$entry"; }
[[ $(entry_value Icon) == "$app_id" ]] || e2e_fail "Icon is not the application id"
[[ $(entry_value StartupWMClass) == "$app_id" ]] || e2e_fail "StartupWMClass is not the application id"
[[ $(entry_value Exec) == trawlbox* ]] || e2e_fail "Exec does not start trawlbox"
[[ -n $(entry_value 'Name\[zh_CN\]') && -n $(entry_value Name) ]] || e2e_fail "names missing"
grep -q "<id>$app_id</id>" "$prefix/share/metainfo/$app_id.metainfo.xml" ||
  e2e_fail "metainfo id is not the application id"

# --- The installed copy at work, with the user's folders of its own.
user=$E2E_TMP/user
export HOME=$user/home XDG_CONFIG_HOME=$user/config XDG_DATA_HOME=$user/data XDG_CACHE_HOME=$user/cache
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications"
out=$E2E_TMP/商品
mkdir -p "$out"

# The start page of the installed copy, marked so the window title shows where it came from.
marker="installed-start-page"
sed -i "s|<title>\(.*\)</title>|<title>\1 $marker</title>|" "$prefix/share/trawlbox/AppStartPage.html"

# The desktop's default application for folders and for the scheme x-trawlbox-test: a script
# that notes what it was given. The scheme x-trawlbox-unregistered has no application.
opened=$E2E_TMP/opened.txt
: > "$opened"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> %s\n' "$opened" > "$E2E_TMP/opener.sh"
chmod +x "$E2E_TMP/opener.sh"
cat > "$XDG_DATA_HOME/applications/trawlbox-test-opener.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Opener
Exec=$E2E_TMP/opener.sh %u
MimeType=inode/directory;x-scheme-handler/x-trawlbox-test;
DESKTOP
cat > "$XDG_CONFIG_HOME/mimeapps.list" <<LIST
[Default Applications]
inode/directory=trawlbox-test-opener.desktop
x-scheme-handler/x-trawlbox-test=trawlbox-test-opener.desktop
LIST

# Settings a person saved earlier in the user's settings folder.
mkdir -p "$XDG_CONFIG_HOME/trawlbox"
printf '[保存设置]\n保存路径=%s\n' "$out" > "$XDG_CONFIG_HOME/trawlbox/config.ini"

E2E_APP=$prefix/bin/trawlbox


e2e_open_window
e2e_wait_for 60 bash -c "xdotool search --onlyvisible --name '^Trawlbox - .* $marker\$' >/dev/null 2>&1" ||
  e2e_fail "the start page from share/trawlbox was not shown"
window=$(xdotool search --onlyvisible --name '^Trawlbox' | head -n1)
class=$(xprop -id "$window" WM_CLASS)
e2e_log "$class"
[[ $class == "WM_CLASS(STRING) = \"$app_id\", \"$app_id\"" ]] || e2e_fail "window class is not the application id"

# A product capture stores the settings: in the user's settings folder, not beside the program.
e2e_ui press "采集商品信息" || e2e_fail "no button 采集商品信息"
e2e_wait_for 30 grep -q 'MESSAGE \[提示\]' "$E2E_TMP/app.stderr" || e2e_fail "no message after the capture command"
e2e_ui answer "提示" "确定" || e2e_answer_box "提示" Return
config=$XDG_CONFIG_HOME/trawlbox/config.ini
grep -q '^主图=0$' "$config" || e2e_fail "the settings were not stored in $config: $(cat "$config")"
grep -q "^保存路径=$out\$" "$config" || e2e_fail "the stored save location is not the one loaded"
[[ -z $(find "$prefix" -name config.ini) ]] || e2e_fail "config.ini written into the installation"

# "打开位置" hands the folder to the desktop's file manager.
e2e_ui press "打开位置" || e2e_fail "no button 打开位置"
folder_uri=$(python3 -c 'import pathlib,sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$out")
# The desktop gives a local folder to its application as a path or as a file address.
e2e_wait_for 30 grep -q -x -F -e "$out" -e "$folder_uri" "$opened" ||
  e2e_fail "the folder was not given to the desktop's application: $(cat "$opened")"
e2e_close_window

# The browser's data went to the user's data and cache folders.
[[ -d "$XDG_DATA_HOME/trawlbox" && -d "$XDG_CACHE_HOME/trawlbox" ]] ||
  e2e_fail "no browser data in the user's data and cache folders"
[[ -z $(find "$prefix" -newer "$E2E_TMP/install.log" -not -name AppStartPage.html -not -type d) ]] ||
  e2e_fail "the program wrote into its installation"

# Links of other kinds: a click hands them to the desktop; the page alone cannot.
cat > "$E2E_TMP/links.html" <<'HTML'
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>links</title>
<style>body{margin:0} a{display:block;height:50vh;width:100vw;background:#cde}
a+a{background:#edc}</style></head>
<body><a id="known" href="x-trawlbox-test:clicked">registered</a>
<a id="unknown" href="x-trawlbox-unregistered:clicked">unregistered</a>
<script>setTimeout(() => { location.href = "x-trawlbox-test:by-the-page"; }, 0);</script>
</body></html>
HTML
e2e_open_window "--initialUri=file://$E2E_TMP/links.html"
e2e_wait_for 60 bash -c "xdotool search --onlyvisible --name '^Trawlbox - links\$' >/dev/null 2>&1" ||
  e2e_fail "the page of links was not shown"
window=$(xdotool search --onlyvisible --name '^Trawlbox - links$' | head -n1)
eval "$(xdotool getwindowgeometry --shell "$window")"
click_at() {
  xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1
}
click_at 100 $((HEIGHT * 35 / 100))
e2e_wait_for 30 grep -q '^x-trawlbox-test:clicked$' "$opened" ||
  e2e_fail "the clicked link was not given to the desktop's application: $(cat "$opened")"
click_at 100 $((HEIGHT * 85 / 100))
e2e_wait_message "没有设置打开这种链接的默认程序，无法打开：\nx-trawlbox-unregistered:clicked"
e2e_ui answer "提示" "确定" || e2e_answer_box "提示" Return
! grep -q 'by-the-page' "$opened" || e2e_fail "a page started another program without a click"
e2e_close_window
e2e_log "PASS"
