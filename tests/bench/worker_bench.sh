#!/usr/bin/env bash
# Download worker benchmark on loopback (not a test: it prints figures, nothing fails on speed).
#
# Run from anywhere, with a configured build folder (it builds the benchmark's target,
# worker_bench, which is built with the program):
#   tests/bench/worker_bench.sh [<build dir> [<rounds> [<transfers at once>]]]
#   (default: build, 9, the program's limits; 1 shows the worker fetching one item at a time)
#
# It serves, from the loopback fixture server, a product of 60 main pictures of 200 KB and a
# main video of 100 playlist segments of 500 KB. Alternating, round after round, it runs the
# worker on it (real libcurl, real files) and one curl process that fetches the same addresses
# in order over one connection, the pictures into files and the segments straight into one
# video file, and the same curl run followed by `sync -f` (the worker too ends with the files
# on disk); it prints each round, the medians and the ratio worker / (curl then sync) (target:
# 1.10 or below), and worker / curl without the sync for comparison. Then it runs the worker on videos of 20 and 200 segments, with its usual
# transfers at once and one at a time, and prints its peak resident memory for each: memory
# must not grow with the video's size. The load average is printed first and last: on a
# shared machine the figures are noisy.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rounds=${2:-9}
transfers=${3:-}
case $build in /*) ;; *) build=$root/$build ;; esac
work=$(mktemp -d)
trap 'kill "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

cmake --build "$build" --target worker_bench >/dev/null
source "$root/tests/bench/lib/bench_support.sh"
echo "load before: $(uptime)"

start_fixture_server "$work" 0
picture=204800
segment=512000
run_worker() {  # segments, folder, pictures [transfers]
  rm -rf "$2"
  mkdir -p "$2"
  "$build/worker_bench" "$base" "$2" "$3" "$picture" "$1" "$segment" ${4:-}
}

# Warm the server's pattern cache so that neither side pays for it.
curl -s -o /dev/null "$base/data/$picture/w" -o /dev/null "$base/data/$segment/w"

# One curl process: the pictures into files, then the segments to standard output, which is
# the video file.
config=$work/curl.cfg
: >"$config"
for i in $(seq 0 59); do
  printf 'url = "%s/data/%s/p%d.jpg"\noutput = "%s/curl/p%d.jpg"\n' "$base" "$picture" "$i" "$work" "$i" >>"$config"
done
for i in $(seq 0 99); do
  printf 'url = "%s/data/%s/s%d.ts"\noutput = "-"\n' "$base" "$segment" "$i" >>"$config"
done

# The worker ends with the page's files on disk (it syncs the file system once per page, so
# a page is never archived with files a power cut would lose); the like-for-like curl run
# syncs its folder's file system after it, as `sync -f` does.
worker_times=()
curl_times=()
synced_times=()
for round in $(seq "$rounds"); do
  worker_seconds=$(run_worker 100 "$work/product" 60 $transfers | awk '/seconds/ {print $2}')
  rm -rf "$work/curl"
  mkdir -p "$work/curl"
  curl_seconds=$(seconds_of sh -c 'curl -s -f -K "$1" >"$2"' curl "$config" "$work/curl/video.mp4")
  rm -rf "$work/curl"
  mkdir -p "$work/curl"
  synced_seconds=$(seconds_of sh -c 'curl -s -f -K "$1" >"$2" && sync -f "$2"' curl "$config" \
    "$work/curl/video.mp4")
  printf 'round %d: worker %.3f s, curl %.3f s, curl then sync %.3f s\n' "$round" \
    "$worker_seconds" "$curl_seconds" "$synced_seconds"
  worker_times+=("$worker_seconds")
  curl_times+=("$curl_seconds")
  synced_times+=("$synced_seconds")
done
cmp -s "$work/curl/video.mp4" "$work/product/主图视频/主图视频.mp4" || echo "the videos differ!"

worker_median=$(median "${worker_times[@]}")
curl_median=$(median "${curl_times[@]}")
synced_median=$(median "${synced_times[@]}")
echo "product: 60 pictures x 200 KB, 100 segments x 500 KB; $rounds alternating rounds"
printf 'worker (median): %.3f s\n' "$worker_median"
printf 'curl, segments into one file (median): %.3f s\n' "$curl_median"
printf 'curl, then sync -f (median): %.3f s\n' "$synced_median"
printf 'ratio worker / (curl then sync): %.3f (target <= 1.10)\n' \
  "$(echo "$worker_median / $synced_median" | bc -l)"
printf 'ratio worker / curl without sync: %.3f\n' "$(echo "$worker_median / $curl_median" | bc -l)"

for transfers in 6 1; do
  for segments in 20 200; do
    out=$(run_worker "$segments" "$work/video$segments" 0 "$transfers")
    rss=$(awk '/maxrss_kb/ {print $2}' <<<"$out")
    size=$(stat -c %s "$work/video$segments/主图视频/主图视频.mp4")
    echo "video of $segments segments ($((size / 1024)) KB), $transfers at once: worker peak memory ${rss} KB"
  done
done
echo "load after: $(uptime)"
