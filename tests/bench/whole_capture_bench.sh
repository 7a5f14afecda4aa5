#!/usr/bin/env bash
# Whole-capture benchmark at internet latency (not a test: it prints figures, nothing fails on
# speed).
#
# Run from anywhere, after building the program (as root or with unprivileged user
# namespaces, like the end-to-end tests, whose fixture shops and sandbox it uses):
#   cmake --build <build dir> --target trawlbox
#   tests/bench/whole_capture_bench.sh [<build dir> [<rounds>]]     (default: build, 3)
#
# The fixture proxy holds every answer 50 ms (FIXTURE_PROXY_DELAY_MS). One product of the
# Pinduoduo fixture shop, assembled at run time: 40 main and 20 description pictures (one
# 500x500 JPEG of about 40 KB under 60 addresses) and a main video that is an HLS playlist of
# 100 one-second H.264 segments (made with GStreamer's openh264enc and hlssink2). Round after
# round, in the same run:
#  - capture: `trawlbox --collect=product <page> --archive=...`, from the command's start to
#    the archive line (the page captured without a failed item);
#  - page: the same command with --categories=spec (the page loaded until it is ready, its
#    parameter lines saved, nothing downloaded), to its archive line;
#  - curl: `curl --parallel --parallel-max 6` fetching the same files (pictures, playlist,
#    segments) through the proxy into files.
# Prints each round, the medians and capture / (page + curl) (target: 1.10 or below). The load
# average is printed first and last: on a shared machine the figures are noisy.
#
# Options, in the environment:
#  - WHOLE_CAPTURE_LATE_PLAYLIST_MS=<ms>: the page names no video in its data; its player (a
#    video element from the start) asks for the playlist only <ms> after the page's script ran,
#    as players built from a page's data do. The run waits for that playlist before the main
#    video; the pictures need not wait. The ideal capture is then near page + max(<ms>,
#    pictures) + video, not their sum.
#  - BENCH_BASELINE=<program>: another build of the program (an earlier commit's) captures the
#    page in the same rounds, before or after this one by turns ("baseline"), so both see the
#    same load.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rounds=${2:-3}
case $build in /*) ;; *) build=$root/$build ;; esac
program=$build/app/trawlbox
[[ -x $program ]] || { echo "build the program first: $program" >&2; exit 1; }

# The video is made once per build folder, before the sandbox is entered: GStreamer's encoder
# was seen to hang inside the sandbox's network namespace.
video_made=$build/bench-media/whole-capture-video
if [[ ! -f $video_made/video.m3u8 ]]; then
  [[ -z ${TRAWLBOX_E2E_INSIDE:-} ]] || { echo "no video made at $video_made" >&2; exit 1; }
  rm -rf "$video_made.tmp" && mkdir -p "$video_made.tmp"
  (cd "$video_made.tmp" &&
    gst-launch-1.0 -q videotestsrc num-buffers=2500 pattern=ball \
      ! video/x-raw,width=640,height=360,framerate=25/1 \
      ! openh264enc bitrate=800000 gop-size=25 ! h264parse \
      ! hlssink2 target-duration=1 max-files=0 playlist-length=0 \
        location=s%05d.ts playlist-location=video.m3u8 > /dev/null 2>&1)
  mv "$video_made.tmp" "$video_made"
fi

page_host=mobile.yangkeduo.com
files_host=img.pddpic.com
e2e_prepare_fixtures() {
  local extra=$1 i
  mkdir -p "$extra/$page_host/bench" "$extra/$files_host/bench/pictures" "$extra/$files_host/bench/video"
  convert -seed 1 -size 500x500 plasma:fractal -quality 85 "$extra/picture.jpg"
  for i in $(seq -w 1 60); do ln -s "$extra/picture.jpg" "$extra/$files_host/bench/pictures/p$i.jpg"; done
  cp "$video_made"/* "$extra/$files_host/bench/video/"
  cat > "$extra/$page_host/bench/product.html" <<'HTML'
<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>拼多多商品</title>
<script>
var base = "https://img.pddpic.com/bench/";
function pictures(from, to) {
  var list = [];
  for (var i = from; i <= to; i++) list.push(base + "pictures/p" + (i < 10 ? "0" : "") + i + ".jpg");
  return list;
}
window.rawData = {store: {goodsId: 880001, mallId: 9090, initDataObj: {
  goods: {goodsID: 880001, goodsName: "基准商品", brandId: 77,
    viewImageData: pictures(1, 40), skus: [],
    detailGallery: pictures(41, 60).map(function (url) { return {url: url}; }),
    videoGallery: [{url: base + "video/video.m3u8"}], descVideoGallery: [],
    goodsProperty: [{key: "材质", values: ["不锈钢"]}]},
  mall: {mallId: 9090, mallName: "基准店", salesTip: "已拼1件"}}}};
</script></head>
<body><div id="main">基准商品</div></body></html>
HTML
  printf 'Content-Type: text/html; charset=utf-8\n' > "$extra/$page_host/bench/product.html.headers"
  # The same product whose player asks for its playlist late.
  sed -e 's|videoGallery: \[{url: base + "video/video.m3u8"}\]|videoGallery: []|' \
    -e "s|<body><div id=\"main\">基准商品</div>|<body><div id=\"main\">基准商品</div><video id=\"player\" muted></video>\\
<script>setTimeout(function () { var p = document.getElementById(\"player\"); p.autoplay = true; p.src = base + \"video/video.m3u8\"; }, ${WHOLE_CAPTURE_LATE_PLAYLIST_MS:-1500});</script>|" \
    "$extra/$page_host/bench/product.html" > "$extra/$page_host/bench/late.html"
  cp "$extra/$page_host/bench/product.html.headers" "$extra/$page_host/bench/late.html.headers"
}

export FIXTURE_PROXY_DELAY_MS=50
source "$root/tests/e2e/lib/harness.sh"
source "$root/tests/bench/lib/bench_support.sh"
e2e_enter_sandbox "$@"
e2e_install_program "$program"
printf '[保存设置]\n保存路径=/nowhere\n' > "$E2E_APP_DIR/config.ini"
page="https://$page_host/bench/product.html?goods_id=880001"
late=${WHOLE_CAPTURE_LATE_PLAYLIST_MS:-}
[[ -z $late ]] || page="https://$page_host/bench/late.html?goods_id=880001"
baseline=${BENCH_BASELINE:-}
if [[ -n $baseline ]]; then
  mkdir -p "$E2E_TMP/baseline"
  cp "$baseline" "$E2E_TMP/baseline/trawlbox"
  [[ -d "$(dirname "$baseline")/assets" ]] && cp -r "$(dirname "$baseline")/assets" "$E2E_TMP/baseline/assets"
  cp "$E2E_APP_DIR/config.ini" "$E2E_TMP/baseline/config.ini"
  baseline=$E2E_TMP/baseline/trawlbox
fi
files="https://$files_host/bench"
segments=$(grep -c '\.ts$' "$E2E_EXTRA_FIXTURES/$files_host/bench/video/video.m3u8")
{
  for i in $(seq -w 1 60); do printf 'url = "%s/pictures/p%s.jpg"\noutput = "p%s.jpg"\n' "$files" "$i" "$i"; done
  printf 'url = "%s/video/video.m3u8"\noutput = "video.m3u8"\n' "$files"
  for s in $(grep '\.ts$' "$E2E_EXTRA_FIXTURES/$files_host/bench/video/video.m3u8"); do
    printf 'url = "%s/video/%s"\noutput = "%s"\n' "$files" "$s" "$s"
  done
} > "$E2E_TMP/curl.conf"

# to_archive_line <categories> [<program>]: runs a capture of the page and prints the seconds
# from the command's start to its archive line (nothing when the page was not captured whole).
to_archive_line() {
  local out=$E2E_TMP/out-$RANDOM archive=$E2E_TMP/archive-$RANDOM start end pid
  start=$(date +%s.%N)
  "${2:-$E2E_APP}" --collect=product "$page" "--save-location=$out" "--subfolder-rule={id}" \
    "--categories=$1" "--archive=$archive" > /dev/null 2> "$out.log" &
  pid=$!
  until [[ -s $archive ]] || ! kill -0 "$pid" 2>/dev/null; do sleep 0.01; done
  end=$(date +%s.%N)
  wait "$pid" || true
  [[ -s $archive ]] && echo "$end - $start" | bc -l
  return 0
}

curl_parallel() {
  local dir=$E2E_TMP/curl-$RANDOM
  mkdir -p "$dir"
  (cd "$dir" && curl -s -f --no-progress-meter --parallel --parallel-max 6 -K "$E2E_TMP/curl.conf" 2> /dev/null)
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; 60 pictures, $segments segments, 50 ms per answer${late:+; the player asks for its playlist $late ms late}"
to_archive_line spec > /dev/null  # the first start compiles the view's rules
captures=() pages=() curls=() baselines=()
for round in $(seq "$rounds"); do
  # With a baseline, the two take turns going first.
  if [[ -n $baseline ]] && ((round % 2 == 0)); then
    by_baseline=$(to_archive_line main,sku,detail,video,spec "$baseline")
    capture=$(to_archive_line main,sku,detail,video,spec)
  else
    capture=$(to_archive_line main,sku,detail,video,spec)
    [[ -z $baseline ]] || by_baseline=$(to_archive_line main,sku,detail,video,spec "$baseline")
  fi
  if [[ -n $baseline && -z $by_baseline ]]; then
    echo "round $round: the baseline's capture failed; see $E2E_TMP"
    continue
  fi
  bare=$(to_archive_line spec)
  fetch=$(seconds_of curl_parallel)
  [[ -n $capture && -n $bare ]] || { echo "round $round: a capture failed; see $E2E_TMP"; continue; }
  captures+=("$capture") pages+=("$bare") curls+=("$fetch")
  [[ -z $baseline ]] || baselines+=("$by_baseline")
  printf 'round %d: capture %.2f s%s; page %.2f s + curl %.2f s = %.2f s\n' "$round" "$capture" \
    "$([[ -z $baseline ]] || printf ' (baseline %.2f s)' "$by_baseline")" "$bare" "$fetch" "$(echo "$bare + $fetch" | bc -l)"
done
((${#captures[@]} > 0)) || exit 1
c=$(median "${captures[@]}") p=$(median "${pages[@]}") f=$(median "${curls[@]}")
printf 'medians: capture %.2f s; page %.2f s + curl %.2f s = %.2f s; capture / (page + curl) = %.2f (target 1.10 or below)\n' \
  "$c" "$p" "$f" "$(echo "$p + $f" | bc -l)" "$(echo "$c / ($p + $f)" | bc -l)"
if [[ -n $baseline ]]; then
  o=$(median "${baselines[@]}")
  printf 'baseline: capture %.2f s; baseline / this = %.2f\n' "$o" "$(echo "$o / $c" | bc -l)"
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
