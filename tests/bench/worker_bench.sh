#!/usr/bin/env bash
# Download worker benchmark (not a test: it prints figures, nothing fails on speed).
#
# Run from anywhere, with a configured build folder (it builds the benchmark's target,
# worker_bench, which the default build leaves out):
#   tests/bench/worker_bench.sh [<build dir>]        (default: build)
#
# It serves, from the loopback fixture server, a product of 60 main pictures of 200 KB and a
# main video of 100 playlist segments of 500 KB, runs the worker on it (real libcurl, real
# files), then times one curl process fetching the same addresses in order over one
# connection into files, and prints the ratio worker / curl (target: 1.10 or below). Then it
# runs the worker on videos of 20 and 200 segments and prints its peak resident memory for
# each: memory must not grow with the video's size.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
case $build in /*) ;; *) build=$root/$build ;; esac
work=$(mktemp -d)
trap 'kill "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

cmake --build "$build" --target worker_bench >/dev/null

python3 "$root/tests/support/fixture_http_server.py" >"$work/server.out" &
server_pid=$!
for _ in $(seq 50); do grep -q PORT "$work/server.out" && break; sleep 0.1; done
base="http://127.0.0.1:$(awk '/PORT/ {print $2}' "$work/server.out")"

picture=204800
segment=512000
run_worker() {  # segments, folder
  mkdir -p "$2"
  "$build/worker_bench" "$base" "$2" "$3" "$picture" "$1" "$segment"
}

# Warm the server's pattern cache so that neither side pays for it.
curl -s -o /dev/null "$base/data/$picture/w" -o /dev/null "$base/data/$segment/w"

config=$work/curl.cfg
: >"$config"
for i in $(seq 0 59); do
  printf 'url = "%s/data/%s/p%d.jpg"\noutput = "%s/curl/p%d.jpg"\n' "$base" "$picture" "$i" "$work" "$i" >>"$config"
done
for i in $(seq 0 99); do
  printf 'url = "%s/data/%s/s%d.ts"\noutput = "%s/curl/s%d.ts"\n' "$base" "$segment" "$i" "$work" "$i" >>"$config"
done

# Three rounds, alternating; the best of each side is compared.
worker_best=
curl_best=
for round in 1 2 3; do
  rm -rf "$work/product" "$work/curl"
  mkdir -p "$work/curl"
  worker_seconds=$(run_worker 100 "$work/product" 60 | awk '/seconds/ {print $2}')
  start=$(date +%s.%N)
  curl -s -f -K "$config"
  end=$(date +%s.%N)
  curl_seconds=$(echo "$end - $start" | bc -l)
  printf 'round %d: worker %.3f s, curl %.3f s\n' "$round" "$worker_seconds" "$curl_seconds"
  if [ -z "$worker_best" ] || [ "$(echo "$worker_seconds < $worker_best" | bc -l)" = 1 ]; then worker_best=$worker_seconds; fi
  if [ -z "$curl_best" ] || [ "$(echo "$curl_seconds < $curl_best" | bc -l)" = 1 ]; then curl_best=$curl_seconds; fi
done

echo "product: 60 pictures x 200 KB, 100 segments x 500 KB"
printf 'worker (best of 3): %.3f s\n' "$worker_best"
printf 'curl (best of 3):   %.3f s\n' "$curl_best"
printf 'ratio worker / curl: %.3f (target <= 1.10)\n' "$(echo "$worker_best / $curl_best" | bc -l)"

for segments in 20 200; do
  out=$(run_worker "$segments" "$work/video$segments" 0)
  rss=$(awk '/maxrss_kb/ {print $2}' <<<"$out")
  size=$(stat -c %s "$work/video$segments/主图视频/主图视频.mp4")
  echo "video of $segments segments ($((size / 1024)) KB): worker peak memory ${rss} KB"
done
