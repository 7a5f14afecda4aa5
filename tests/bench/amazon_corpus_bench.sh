#!/usr/bin/env bash
# Requests and bytes per captured page on the real Amazon pages of the shared corpus (not a
# test: it prints figures, nothing fails on them).
#
# Run from anywhere, after building the program (as root or with unprivileged user
# namespaces, like the end-to-end tests, whose fixture shops and sandbox it uses):
#   cmake --build <build dir> --target trawlbox
#   tests/bench/amazon_corpus_bench.sh [<build dir>]        (default: build)
# The corpus is read at run time from <repository>/../shared/corpus (TRAWLBOX_CORPUS names
# another folder); without it the benchmark says so and ends.
#
# The saved product pages (real-pages/amazon/<site>-<ASIN>.html; the review page is left out)
# are served by the fixture proxy under their shop's address (https://www.amazon.ae/dp/<ASIN>,
# .com.br, .es). Every host their addresses name is a fixture host, so each request the view
# makes reaches the proxy and is logged; the pictures they name (addresses ending in .jpg,
# .png, .gif or .webp) are served as one 500x500 JPEG of about 40 KB, everything else (their
# scripts, style sheets, fonts, beacons) is a 404. The list is collected twice, as the run's
# windows load pages and with --view-everything; for each run the answers the proxy sent are
# split by User-Agent into the view's and the download's ("Trawlbox/..."), and it prints per
# page: requests and bytes of each, and the files saved.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
case $build in /*) ;; *) build=$root/$build ;; esac
program=$build/app/trawlbox
[[ -x $program ]] || { echo "build the program first: $program" >&2; exit 1; }
corpus=${TRAWLBOX_CORPUS:-$root/../shared/corpus}/real-pages/amazon
[[ -d $corpus ]] || { echo "no Amazon corpus at $corpus: nothing to measure" >&2; exit 0; }

e2e_prepare_fixtures() {
  local extra=$1
  convert -seed 1 -size 500x500 plasma:fractal -quality 85 "$extra/picture.jpg"
  python3 - "$corpus" "$extra" <<'PY'
import os, re, sys
corpus, extra = sys.argv[1:3]
sites = {"ae": "www.amazon.ae", "br": "www.amazon.com.br", "es-pt": "www.amazon.es"}
picture = os.path.join(extra, "picture.jpg")
hosts, pictures, pages = set(), set(), []
for name in sorted(os.listdir(corpus)):
    found = re.fullmatch(r"(ae|br|es-pt)-([0-9A-Z]{10})\.html", name)
    if not found:
        continue
    host = sites[found.group(1)]
    target = os.path.join(extra, host, "dp", found.group(2))
    os.makedirs(os.path.dirname(target), exist_ok=True)
    os.symlink(os.path.join(corpus, name), target)
    with open(target + ".headers", "w") as f:
        f.write("Content-Type: text/html; charset=utf-8\n")
    pages.append("https://%s/dp/%s" % (host, found.group(2)))
    text = open(os.path.join(corpus, name), encoding="utf-8", errors="replace").read()
    text = text.replace("\\/", "/")
    for address in re.findall(r"https?://[A-Za-z0-9.-]+[^\s\"'<>()\\]*", text):
        host_part = address.split("/")[2].lower()
        if re.fullmatch(r"[a-z0-9-]+(\.[a-z0-9-]+)+", host_part):
            hosts.add(host_part)
            path = address.split("/", 3)[3] if address.count("/") >= 3 else ""
            path = path.split("?")[0].split("#")[0]
            if re.search(r"\.(jpe?g|png|gif|webp)$", path, re.I) and ".." not in path:
                pictures.add((host_part, path))
for host in hosts:
    os.makedirs(os.path.join(extra, host), exist_ok=True)
for host, path in pictures:
    target = os.path.join(extra, host, path)
    if os.path.isdir(target):
        continue
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if not os.path.lexists(target):
        os.symlink(picture, target)
with open(os.path.join(extra, "pages.txt"), "w") as f:
    f.write("\n".join(pages) + "\n")
PY
  cp "$extra/pages.txt" "$extra/../pages.txt"
  rm "$extra/pages.txt"
}

source "$root/tests/e2e/lib/harness.sh"
e2e_enter_sandbox "$@"
e2e_install_program "$program"
printf '[保存设置]\n保存路径=/nowhere\n' > "$E2E_APP_DIR/config.ini"
pages=$(wc -l < "$E2E_TMP/pages.txt")

# run <label> [options...]: collects the list; prints the figures per page.
run() {
  local label=$1 out=$E2E_TMP/out-$RANDOM
  shift
  : > "$E2E_TMP/proxy.answers"
  "$E2E_APP" --collect=product "--from=$E2E_TMP/pages.txt" "--save-location=$out" \
    "--subfolder-rule={id}" --categories=main,sku,detail,video,spec --timeout=30 \
    --wait-for-person=0 "$@" > /dev/null 2> "$E2E_TMP/run-$label.log" || true
  sleep 1  # answers still being written
  local files
  files=$(find "$out" -type f 2>/dev/null | wc -l)
  awk -F '\t' -v pages="$pages" -v files="$files" -v label="$label" '
    { download = $5 ~ /^Trawlbox\//
      if (download) { dn++; db += $4 } else { vn++; vb += $4
        if ($2 ~ /\.(jpe?g|png|gif|webp)(\?|$)/) vp++
        if ($2 ~ /\.css(\?|$)/) vc++
        if ($2 ~ /\.js(\?|$)/) vj++ } }
    END { printf "%-20s view: %.1f requests (%.1f pictures, %.1f style sheets, %.1f scripts), %.0f kB; download: %.1f requests, %.0f kB; files saved: %.1f per page\n",
          label, vn / pages, vp / pages, vc / pages, vj / pages, vb / pages / 1024, dn / pages, db / pages / 1024, files / pages }' \
    "$E2E_TMP/proxy.answers"
  grep -E '^  [0-9]+ pages in ' "$E2E_TMP/run-$label.log" | sed 's/^/  /' || true
}

echo "$pages Amazon product pages of $corpus, per page:"
run "unattended view"
run "--view-everything" --view-everything
