#!/usr/bin/env bash
# The Debian package as `cpack -G DEB` makes it from the build folder: its control fields
# (library dependencies computed from the executable), its files under /usr with the same
# layout as an installation, and its contents unpacked into a temporary root: valid desktop
# entry and metainfo, and a program that runs from there.
# Usage: debian_package_test.sh <build folder>
set -euo pipefail
build=$(realpath "$1")
app_id=io.github.trawlbox.Trawlbox
log() { echo "[deb $(date +%H:%M:%S)] $*" >&2; }
fail() { log "FAIL: $*"; exit 1; }

work=$(mktemp -d /tmp/trawlbox-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/out" > "$work/cpack.log" 2>&1) ||
  fail "cpack failed: $(tail -n 30 "$work/cpack.log")"
debs=("$work"/out/trawlbox_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "no single trawlbox_*.deb: ${debs[*]}"
deb=${debs[0]}
log "built $(basename "$deb") ($(du -h "$deb" | cut -f1))"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == trawlbox ]] || fail "package name"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "architecture"
depends=$(field Depends)
log "Depends: $depends"
for library in libgtk-3-0 libwebkit2gtk-4.1-0 libcurl4 libglib2.0-0 libc6 ca-certificates \
  libgstreamer1.0-0 gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad; do
  [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] ||
    fail "Depends lacks $library"
done

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort > "$work/files"
for file in /usr/bin/trawlbox /usr/share/trawlbox/AppStartPage.html \
  "/usr/share/applications/$app_id.desktop" "/usr/share/metainfo/$app_id.metainfo.xml" \
  "/usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
  "/usr/share/icons/hicolor/48x48/apps/$app_id.png"; do
  grep -q -x -F "$file" "$work/files" || fail "the package lacks $file"
done
! grep -v -E '^/usr/(bin/trawlbox|share/(trawlbox|applications|metainfo|icons/hicolor)/)' "$work/files" ||
  fail "the package holds files outside the installation layout"

root=$work/root
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "metainfo"
file "$root/usr/bin/trawlbox" | grep -q 'stripped' && ! file "$root/usr/bin/trawlbox" | grep -q 'not stripped' ||
  fail "the packaged program is not stripped"
# Read whole before searching: grep -q would end the pipe early and the program with SIGPIPE.
help_text=$("$root/usr/bin/trawlbox" --help) || fail "the packaged program does not run"
grep -q -- '--collect' <<<"$help_text" || fail "the packaged program does not run"
log "PASS"
