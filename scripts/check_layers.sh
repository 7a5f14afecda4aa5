#!/usr/bin/env bash
# Checks that the includes follow the layers, bottom up:
#   base/                     may include base/
#   settings/                 may include base/, settings/
#   capture/download/, capture/shops/
#                             the downloads and the shops: base/, settings/ and their own folder
#   capture/pagedata/         what the page answers: the two folders above and its own
#   capture/ (its own files)  the engine (request, outcome, controller, record, folder, job):
#                             the capture folders above and capture/ itself
#   capture/collect/          the unattended run: every capture folder
#   app/logic/                the GTK-free front-end logic: base/, settings/, app/logic/
#   app/window/, app/dialogs/, app/gtk/
#                             what every front-end folder may use (the window's services as
#                             components see them, shared dialogs, GTK helpers): the layers
#                             below and these three folders
#   app/browser/, app/capture/, app/settings/
#                             the window's components: the shared front-end folders and their
#                             own folder, never the frame (app/frame/, AppWindow.h) nor one
#                             another
#   app/frame/, app/*.cpp     the window and the program: everything
#   tools/ (build-time tools) may include base/, settings/, capture/, tools/
# and that WebKitGTK (<webkit2/...>, <JavaScriptCore/...>, <jsc/...>) is included only in
# app/browser/. No GTK, GLib, GStreamer or other GUI header below app/ nor in app/logic/ either. Prints
# every offending include and fails when any layer has one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

status=0
# folder, the project folders its files may include
check() {
  local folder=$1 allowed=$2 depth=${3:-} bad
  bad=$(grep -HnE '^\s*#\s*include\s+"' $(find "$folder" $depth \( -name '*.h' -o -name '*.cpp' \)) |
    grep -vE "#\s*include\s+\"($allowed)/[^/]+\"" || true)
  if [[ -n "$bad" ]]; then
    echo "Includes pointing up or sideways from $folder/:"
    echo "$bad"
    status=1
  fi
}
check base 'base'
check settings 'base|settings'
check capture/download 'base|settings|capture/download'
check capture/shops 'base|settings|capture/shops'
check capture/pagedata 'base|settings|capture/download|capture/shops|capture/pagedata'
check capture 'base|settings|capture|capture/download|capture/shops|capture/pagedata' '-maxdepth 1'
check capture/collect 'base|settings|capture|capture/[a-z]+'
check tools 'base|settings|capture|capture/[a-z]+|tools'
check app/logic 'base|settings|app/logic'
shared='base|settings|capture|capture/[a-z]+|app/logic|app/window|app/dialogs|app/gtk'
check app/window "$shared"
check app/dialogs "$shared"
check app/gtk "$shared"
for component in app/browser app/capture app/settings; do
  check "$component" "$shared|$component"
done
check app/frame 'base|settings|capture|capture/[a-z]+|app|app/[a-z]+'
root_bad=$(grep -nE '^\s*#\s*include\s+"' app/*.h app/*.cpp |
  grep -vE '#\s*include\s+"(base|settings|capture|capture/[a-z]+|app|app/[a-z]+)/[^/]+"' || true)
if [[ -n "$root_bad" ]]; then
  echo "Includes pointing outside the program from app/:"
  echo "$root_bad"
  status=1
fi
# Every folder of capture/ is one of the above (scripts/ holds the shops' page scripts).
for folder in capture/*/; do
  case "${folder%/}" in
    capture/download | capture/shops | capture/pagedata | capture/collect) ;;
    *)
      echo "capture folder without a layer in scripts/check_layers.sh: $folder"
      status=1
      ;;
  esac
done
# Every folder of app/ is one of the above: a new one has to be given its place here.
for folder in app/*/; do
  case "${folder%/}" in
    app/logic | app/window | app/dialogs | app/gtk | app/browser | app/capture | app/settings | app/frame) ;;
    *)
      echo "app folder without a layer in scripts/check_layers.sh: $folder"
      status=1
      ;;
  esac
done

gui_below=$(grep -rnE '^\s*#\s*include\s+<(gtk|gdk|glib|gio|gst|webkit2|JavaScriptCore|jsc|libsoup)' \
  --include='*.h' --include='*.cpp' base settings capture tools app/logic || true)
if [[ -n "$gui_below" ]]; then
  echo "GUI headers below app/ or in app/logic/:"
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

((status == 0)) &&
  echo "Layers: every include points down; components reach the window only through app/window/; WebKit only in app/browser/."
exit $status
