#!/usr/bin/env bash
# Download worker benchmark at internet latency (not a test: it prints figures, nothing fails
# on speed).
#
# Run from anywhere, with a configured build folder (it builds worker_bench, which is built
# with the program):
#   tests/bench/worker_latency_bench.sh [<build dir> [<rounds>]]      (default: build, 5)
#
# The loopback fixture server holds every answer 50 ms before sending it. The product is the
# one of worker_bench.sh (60 main pictures of 200 KB, a video of 100 segments of 500 KB).
# Alternating, round after round: the worker as the program runs it (several transfers at
# once), `curl --parallel --parallel-max 4` over the same addresses into files, and the worker
# limited to one transfer at a time. Prints each round, the medians and the ratios worker /
# curl (target: 1.15 or below) and one at a time / worker (target: 3 or above). The load
# average is printed first and last: on a shared machine the figures are noisy.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rounds=${2:-5}
case $build in /*) ;; *) build=$root/$build ;; esac
work=$(mktemp -d)
trap 'kill "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

cmake --build "$build" --target worker_bench >/dev/null
source "$root/tests/bench/lib/bench_support.sh"
echo "load before: $(uptime)"

delay_ms=50
start_fixture_server "$work" "$delay_ms"
picture=204800
segment=512000
run_worker() {  # transfers at once
  rm -rf "$work/product"
  mkdir -p "$work/product"
  "$build/worker_bench" "$base" "$work/product" 60 "$picture" 100 "$segment" "$1" |
    awk '/seconds/ {print $2}'
}

curl -s -o /dev/null "$base/data/$picture/w" -o /dev/null "$base/data/$segment/w"
config=$work/curl.cfg
: >"$config"
for i in $(seq 0 59); do
  printf 'url = "%s/data/%s/p%d.jpg"\noutput = "%s/curl/p%d.jpg"\n' "$base" "$picture" "$i" "$work" "$i" >>"$config"
done
for i in $(seq 0 99); do
  printf 'url = "%s/data/%s/s%d.ts"\noutput = "%s/curl/s%d.ts"\n' "$base" "$segment" "$i" "$work" "$i" >>"$config"
done

worker_times=()
curl_times=()
single_times=()
for round in $(seq "$rounds"); do
  worker_seconds=$(run_worker 6)
  rm -rf "$work/curl"
  mkdir -p "$work/curl"
  curl_seconds=$(seconds_of curl -s -f --no-progress-meter --parallel --parallel-max 4 -K "$config")
  single_seconds=$(run_worker 1)
  printf 'round %d: worker %.3f s, curl --parallel-max 4 %.3f s, worker one at a time %.3f s\n' \
    "$round" "$worker_seconds" "$curl_seconds" "$single_seconds"
  worker_times+=("$worker_seconds")
  curl_times+=("$curl_seconds")
  single_times+=("$single_seconds")
done

worker_median=$(median "${worker_times[@]}")
curl_median=$(median "${curl_times[@]}")
single_median=$(median "${single_times[@]}")
echo "product: 60 pictures x 200 KB, 100 segments x 500 KB; every answer held $delay_ms ms; $rounds alternating rounds"
printf 'worker (median): %.3f s\n' "$worker_median"
printf 'curl --parallel --parallel-max 4 (median): %.3f s\n' "$curl_median"
printf 'worker, one transfer at a time (median): %.3f s\n' "$single_median"
printf 'ratio worker / curl: %.3f (target <= 1.15)\n' "$(echo "$worker_median / $curl_median" | bc -l)"
printf 'ratio one at a time / worker: %.2f (target >= 3)\n' "$(echo "$single_median / $worker_median" | bc -l)"
echo "load after: $(uptime)"
