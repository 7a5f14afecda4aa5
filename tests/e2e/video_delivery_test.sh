#!/usr/bin/env bash
# Every main video saved as a real MP4, whichever way the shop's CDN serves it: a master
# playlist named by the page or played by its player (its highest variant, not the player's
# pick), AES-128 segments under two keys,
# fragmented MP4 with its init section, byte ranges of one file; protected samples are a
# failed item with no file. Each saved file is checked with the media library: an MP4
# container holding the clip's video and audio, two seconds long.
# Usage: video_delivery_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"

out=$E2E_TMP/out
mkdir -p "$out"
pages=""
for n in 1 2 3 4 5; do pages+="https://www.amazon.com/dp/B0C555000$n"$'\n'; done
printf '%s' "$pages" > "$E2E_TMP/pages.txt"
collect --collect=product "--from=$E2E_TMP/pages.txt" "--save-location=$out" \
  "--subfolder-rule={id}" --categories=video "--report=$E2E_TMP/report.jsonl" --timeout=30
[[ $status -eq 1 ]] || e2e_fail "exit status $status, expected 1 (the protected video fails)"

for n in 1 2 3 4; do is_clip_mp4 "$out/B0C555000$n/主图视频/主图视频.mp4"; done

# The master's variants: the highest was fetched, the lower one and the I-frames never.
grep -q 'vse-vms/hls/a/hls1080.m3u8' "$E2E_TMP/proxy.log" || e2e_fail "the highest variant was not read"
! grep -q 'vse-vms/hls/a/hls360.m3u8' "$E2E_TMP/proxy.log" || e2e_fail "the lower variant was read"
! grep -q 'vse-vms/hls/a/iframes.m3u8' "$E2E_TMP/proxy.log" || e2e_fail "the I-frame playlist was read"

# Protected samples: a failed item with its reason, and no file.
[[ ! -e "$out/B0C5550005/主图视频/主图视频.mp4" ]] || e2e_fail "a protected video was saved"
has_line "https://www.amazon.com/dp/B0C5550005: [提示] 主视频下载失败"
python3 - "$E2E_TMP/report.jsonl" <<'PY' || e2e_fail "the report of the protected video"
import json, sys
lines = {o["address"]: o for o in map(json.loads, open(sys.argv[1], encoding="utf-8"))}
o = lines["https://www.amazon.com/dp/B0C5550005"]
assert o["captured"] and o["failedItems"] == ["主视频下载失败"], o
for n in range(1, 5):
    assert lines["https://www.amazon.com/dp/B0C555000%d" % n]["failedItems"] == [], n
PY

# A page whose player plays a master playlist (and picks a variant of its own): the video is
# still the highest variant.
collect --collect=product "https://detail.tmall.com/item.htm?id=700123456790&answer=2.0&player=master" \
  "--save-location=$E2E_TMP/master" "--subfolder-rule={id}" --categories=video --timeout=30
[[ $status -eq 0 ]] || e2e_fail "the master player's page: exit status $status"
is_clip_mp4 "$E2E_TMP/master/700123456790/主图视频/主图视频.mp4"

e2e_log "PASS"
