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
#
# Each run also prints the CPU seconds per page of the program and its web processes (a CPU
# accounting group of their own where the user may make one, else /proc polled every 0.2 s)
# and, apart, of the display server and of the fixture proxy (which serves the pages and
# pictures), and from their sum the most pages per minute the machine's cores allow, start-up
# included (to set against the wall-clock figure). The ready list runs twice per --jobs: with
# the view as it loads pages unattended, and with --view-everything (the view as it loaded
# every page before it left out what a capture does not read), side by side, with the ratios of
# CPU per page and of the speed-up of --jobs=4 over --jobs=1. The --view-everything runs are left out with
# BENCH_LEAN_ONLY=1. With BENCH_BASELINE=<another trawlbox executable> (an earlier build), the
# ready list runs with that program too, in the same run, for before/after figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
case $build in /*) ;; *) build=$root/$build ;; esac
program=$build/app/trawlbox
[[ -x $program ]] || { echo "build the program first: $program" >&2; exit 1; }

source "$root/tests/e2e/lib/harness.sh"
source "$root/tests/bench/lib/bench_support.sh"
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

# run <list> <jobs> [long|everything]: one run; prints its figures and sets run_ppm (pages per
# minute of the program's summary) and run_cpu (CPU seconds per page).
run() {
  local list=$1 jobs=$2 long= mode=() label=$1 app=$E2E_APP
  case ${3:-} in
    long) long=1 ;;
    everything) mode=(--view-everything) label="$1 (--view-everything)" ;;
    baseline) app=$baseline label="$1 (baseline)" ;;
  esac
  local out=$E2E_TMP/out-$1-$2 log=$E2E_TMP/$1-$2${3:+-$3}.log
  local peak=0 pss=0 pid start end at20=0 at200=0 opened x_before x_after p_before p_after cpu
  rm -rf "$out" && mkdir -p "$out"
  cpu_tree_start "$list-$jobs-${3:-lean}"
  x_before=$(process_cpu_seconds "$E2E_XVFB_PID")
  p_before=$(process_cpu_seconds "$E2E_PROXY_PID")
  start=$(date +%s.%N)
  cpu_tree_exec "$app" --collect=product "--from=$E2E_TMP/$list.txt" "--save-location=$out" \
    "--subfolder-rule={id}" --categories=main,sku,detail,video,spec "--jobs=$jobs" "${mode[@]}" \
    > /dev/null 2> "$log" &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    pss=$(tree_pss "$pid")
    cpu_tree_poll "$pid"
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
  cpu=$(cpu_tree_seconds)
  x_after=$(process_cpu_seconds "$E2E_XVFB_PID")
  p_after=$(process_cpu_seconds "$E2E_PROXY_PID")
  local pages summary all
  pages=$(wc -l < "$E2E_TMP/$list.txt")
  summary=$(grep -E '^[0-9]+ pages captured in ' "$log" | tail -n1)
  run_ppm=$(echo "$summary" | sed -E 's/.*: ([0-9.]+) pages per minute.*/\1/')
  run_cpu=$(echo "$cpu / $pages" | bc -l)
  printf '%-5s --jobs=%s: %s; wall clock %.1f pages per minute; peak memory %d MB\n' \
    "$label" "$jobs" "$summary" "$(echo "$pages * 60 / ($end - $start)" | bc -l)" $((peak / 1024))
  all=$(echo "$run_cpu + ($x_after - $x_before + $p_after - $p_before) / $pages" | bc -l)
  printf '  CPU per page: %.3f s (program and web processes), %.3f s (display server), %.3f s (fixture proxy)\n' \
    "$run_cpu" "$(echo "($x_after - $x_before) / $pages" | bc -l)" \
    "$(echo "($p_after - $p_before) / $pages" | bc -l)"
  # Everything the run made busy shares the machine's cores: with its start-up counted in, no
  # number of jobs goes faster than this.
  printf '  all of it %.3f s per page: at most %.0f pages per minute by the wall clock on %d cores\n' \
    "$all" "$(echo "60 * $(nproc) / $all" | bc -l)" "$(nproc)"
  if [[ -n $long ]]; then
    printf '  memory at page 20: %d MB, at page 200: %d MB, growth %d MB\n' \
      $((at20 / 1024)) $((at200 / 1024)) $(((at200 - at20) / 1024))
  fi
  grep -q -E '^Not captured:' "$log" && echo "  (some pages were not captured; see $log)"
  return 0
}

baseline=
if [[ -n ${BENCH_BASELINE:-} ]]; then
  # A copy beside the program under test, with its own config.ini and assets.
  mkdir -p "$E2E_TMP/baseline"
  cp "$BENCH_BASELINE" "$E2E_TMP/baseline/trawlbox"
  [[ -d $(dirname "$BENCH_BASELINE")/assets ]] && cp -r "$(dirname "$BENCH_BASELINE")/assets" "$E2E_TMP/baseline/"
  cp "$E2E_APP_DIR/config.ini" "$E2E_TMP/baseline/"
  baseline=$E2E_TMP/baseline/trawlbox
fi
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
if [[ -n $baseline ]]; then
  run ready 1 baseline; base1_ppm=$run_ppm base1_cpu=$run_cpu
  run ready 4 baseline; base4_ppm=$run_ppm
fi
run ready 1; lean1_ppm=$run_ppm lean1_cpu=$run_cpu
run ready 4; lean4_ppm=$run_ppm
if [[ -z ${BENCH_LEAN_ONLY:-} ]]; then
  run ready 1 everything; all1_ppm=$run_ppm all1_cpu=$run_cpu
  run ready 4 everything; all4_ppm=$run_ppm
  printf 'ready list, CPU per page: %.3f s against %.3f s with --view-everything (%.2f)\n' \
    "$lean1_cpu" "$all1_cpu" "$(echo "$lean1_cpu / $all1_cpu" | bc -l)"
  printf 'ready list, --jobs=4 / --jobs=1: %.2f (with --view-everything: %.2f)\n' \
    "$(echo "$lean4_ppm / $lean1_ppm" | bc -l)" "$(echo "$all4_ppm / $all1_ppm" | bc -l)"
else
  printf 'ready list, --jobs=4 / --jobs=1: %.2f\n' "$(echo "$lean4_ppm / $lean1_ppm" | bc -l)"
fi
if [[ -n $baseline ]]; then
  printf 'ready list, CPU per page: %.3f s against %.3f s with the baseline (%.2f); --jobs=4 / --jobs=1: %.2f against %.2f\n' \
    "$lean1_cpu" "$base1_cpu" "$(echo "$lean1_cpu / $base1_cpu" | bc -l)" \
    "$(echo "$lean4_ppm / $lean1_ppm" | bc -l)" "$(echo "$base4_ppm / $base1_ppm" | bc -l)"
fi
[[ -n ${BENCH_READY_ONLY:-} ]] && exit 0
run late 1
run late 4
run long 1 long
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
