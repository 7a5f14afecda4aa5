#!/usr/bin/env bash
# Checks that the includes follow the layers, bottom up:
#   base/                     may include base/
#   settings/                 may include base/, settings/
#   capture/                  may include base/, settings/, capture/
#   app/ and its folders      may include all of the above and app/
#   tools/ (build-time tools) may include base/, settings/, capture/, tools/
# and that WebKitGTK (<webkit2/...>, <JavaScriptCore/...>, <jsc/...>) is included only in
# app/browser/. No GTK, GLib or other GUI header below app/ either. Prints every offending
# include and fails on the first layer that has one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

status=0
# folder, the project folders its files may include
check() {
  local folder=$1 allowed=$2 bad
  bad=$(grep -rnE '^\s*#\s*include\s+"' --include='*.h' --include='*.cpp' "$folder" |
    grep -vE "#\s*include\s+\"($allowed)/" || true)
  if [[ -n "$bad" ]]; then
    echo "Includes pointing up from $folder/:"
    echo "$bad"
    status=1
  fi
}
check base 'base'
check settings 'base|settings'
check capture 'base|settings|capture'
check app 'base|settings|capture|app'
check tools 'base|settings|capture|tools'

gui_below=$(grep -rnE '^\s*#\s*include\s+<(gtk|gdk|glib|gio|webkit2|JavaScriptCore|jsc|libsoup)' \
  --include='*.h' --include='*.cpp' base settings capture tools || true)
if [[ -n "$gui_below" ]]; then
  echo "GUI headers below app/:"
  echo "$gui_below"
  status=1
fi

webkit_outside=$(grep -rnE '^\s*#\s*include\s+<(webkit2|JavaScriptCore|jsc)/' \
  --include='*.h' --include='*.cpp' app | grep -v '^app/browser/' || true)
if [[ -n "$webkit_outside" ]]; then
  echo "WebKit included outside app/browser/:"
  echo "$webkit_outside"
  status=1
fi

((status == 0)) && echo "Layers: every include points down or sideways; WebKit only in app/browser/."
exit $status
