#!/usr/bin/env bash
# Unattended collection benchmark (not a test: it prints figures, nothing fails on speed).
#
# Run from anywhere, after building the program (as root or with unprivileged user
# namespaces, like the end-to-end tests, whose fixture shops and sandbox it uses):
#   cmake --build <build dir> --target trawlbox
#   tests/bench/bulk_collection_bench.sh [<build dir>]        (default: build)
#
# Two lists of 40 fixture product pages (Pinduoduo fixture page, 8 files each, pictures from
# the loopback fixture proxy): "ready", whose data is in the page at once, and "late", whose
# data comes with a data answer the server sends after 2 s. Each list is collected with
# --jobs=1 and --jobs=4; for each run it prints the pages per minute (from the program's
# summary, which counts from the first page's opening, and from the wall clock including the
# start-up) and the peak memory of the program and its web processes (the sum of their
# proportional set sizes, PSS, sampled every 0.2 s). Then a long run of 200 products like
# those of the ready list (--jobs=1) prints that memory at the 20th and the 200th page and the
# growth between them. The machine's load average is printed before and after: on a shared
# machine the figures are noisy.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
case $build in /*) ;; *) build=$root/$build ;; esac
program=$build/app/trawlbox
[[ -x $program ]] || { echo "build the program first: $program" >&2; exit 1; }

source "$root/tests/e2e/lib/harness.sh"
e2e_enter_sandbox "$build"
e2e_install_program "$program"
printf '[保存设置]\n保存路径=/nowhere\n' > "$E2E_APP_DIR/config.ini"

pdd="https://mobile.yangkeduo.com/goods.html?goods_id"
for i in $(seq 1 40); do echo "$pdd=$i"; done > "$E2E_TMP/ready.txt"
for i in $(seq 1001 1040); do echo "$pdd=$i&late"; done > "$E2E_TMP/late.txt"
# 200 different products: a run refuses a page whose folder an earlier page of it wrote, so a
# list repeating the same pages would measure refusals.
for i in $(seq 1 200); do echo "$pdd=$i"; done > "$E2E_TMP/long.txt"

# The PSS in kB of a process and all its descendants.
tree_pss() {
  local pid=$1 total=0 child
  total=$(awk '/^Pss:/ {print $2; exit}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
    total=$((total + $(tree_pss "$child")))
  done
  echo "${total:-0}"
}

# run <list> <jobs> [long]: one run; prints its figures.
run() {
  local list=$1 jobs=$2 long=${3:-} out=$E2E_TMP/out-$1-$2 log=$E2E_TMP/$1-$2.log
  local peak=0 pss=0 pid start end at20=0 at200=0 opened
  rm -rf "$out" && mkdir -p "$out"
  start=$(date +%s.%N)
  "$E2E_APP" --collect=product "--from=$E2E_TMP/$list.txt" "--save-location=$out" \
    "--subfolder-rule={id}" --categories=main,sku,detail,video,spec "--jobs=$jobs" \
    > /dev/null 2> "$log" &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    pss=$(tree_pss "$pid")
    ((pss > peak)) && peak=$pss
    if [[ -n $long ]]; then
      opened=$(grep -c -E '^\[[0-9]+/[0-9]+\] ' "$log" || true)
      ((at20 == 0 && opened >= 20)) && at20=$pss
      ((at200 == 0 && opened >= 200)) && at200=$pss
    fi
    sleep 0.2
  done
  wait "$pid" || echo "  (exit status $?)"
  end=$(date +%s.%N)
  local pages summary
  pages=$(wc -l < "$E2E_TMP/$list.txt")
  summary=$(grep -E '^[0-9]+ pages captured in ' "$log" | tail -n1)
  printf '%-5s --jobs=%s: %s; wall clock %.1f pages per minute; peak memory %d MB\n' \
    "$list" "$jobs" "$summary" "$(echo "$pages * 60 / ($end - $start)" | bc -l)" $((peak / 1024))
  if [[ -n $long ]]; then
    printf '  memory at page 20: %d MB, at page 200: %d MB, growth %d MB\n' \
      $((at20 / 1024)) $((at200 / 1024)) $(((at200 - at20) / 1024))
  fi
  grep -q -E '^Not captured:' "$log" && echo "  (some pages were not captured; see $log)"
  return 0
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
run ready 1
run ready 4
run late 1
run late 4
run long 1 long
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
