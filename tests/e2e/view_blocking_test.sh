#!/usr/bin/env bash
# What the view of an unattended run loads: the Taobao fixture product (main, SKU and
# description pictures, a main video, the description pictures shown in the page) captured
# unattended makes the view ask for no picture, font, style sheet or video beyond the QR
# picture its row lets through (the QR code script draws it), and every saved picture is
# fetched once, by the download (User-Agent "Trawlbox/..."). The Tmall product, whose player
# plays a playlist, still has its playlist recorded. With --view-everything the view asks for
# the page's pictures again.
# Usage: view_blocking_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"

page=https://item.taobao.com/item.htm?id=680123456789
common=("--subfolder-rule={id}" --categories=main,sku,detail,video,spec --timeout=60)

# view_requests <pattern>: the view's answers (not the download's) whose address matches the
# extended regular expression, one address a line.
view_requests() {
  awk -F '\t' '$5 !~ /^Trawlbox\// {print $2}' "$E2E_TMP/proxy.answers" | grep -E -- "$1" || true
}
# download_requests <pattern>: the same for the download's answers.
download_requests() {
  awk -F '\t' '$5 ~ /^Trawlbox\// {print $2}' "$E2E_TMP/proxy.answers" | grep -E -- "$1" || true
}
media='\.(jpe?g|png|gif|webp|svg|woff2?|ttf|otf|css|mp4|ts)(\?|$)'

# 1. Blocked: the view fetches the QR picture only; each saved picture once, by the download.
: > "$E2E_TMP/proxy.answers"
collect --collect=product "$page" "--save-location=$E2E_TMP/lean" "${common[@]}"
[[ $status -eq 0 ]] || e2e_fail "the run ended with $status"
folder=$E2E_TMP/lean/680123456789
[[ -s $folder/商品二维码.jpg ]] || e2e_fail "no QR code"
seen=$(view_requests "$media" | sed 's/?.*//' | sort -u)
[[ $seen == "https://item.taobao.com/qr.png" ]] ||
  e2e_fail "the view asked for more than its QR picture:
$seen"
saved=$(find "$folder" -type f \( -name '*.jpg' -o -name '*.mp4' \) ! -name 商品二维码.jpg | wc -l)
fetched=$(download_requests "$media" | wc -l)
((saved > 3)) || e2e_fail "only $saved files saved"
((fetched == saved)) || e2e_fail "$saved files saved, $fetched fetched by the download:
$(download_requests "$media")"

# 2. The Tmall page whose player plays a playlist: the playlist still reaches the capture,
# while the player's segments are not fetched by the view.
: > "$E2E_TMP/proxy.answers"
collect --collect=product "https://detail.tmall.com/item.htm?id=700123456790&answer=2.0" \
  "--save-location=$E2E_TMP/tmall" "${common[@]}"
is_clip_mp4 "$E2E_TMP/tmall/700123456790/主图视频/主图视频.mp4"
[[ -n $(view_requests 'main\.m3u8') ]] || e2e_fail "the view never asked for the playlist"
[[ -z $(view_requests '\.ts(\?|$)') ]] || e2e_fail "the view fetched the player's segments"

# 3. --view-everything: the view asks for the page's pictures as before.
: > "$E2E_TMP/proxy.answers"
collect --collect=product "$page" "--save-location=$E2E_TMP/whole" "${common[@]}" --view-everything
[[ $status -eq 0 ]] || e2e_fail "the run with --view-everything ended with $status"
[[ -n $(view_requests 'img\.alicdn\.com/imgextra/detail_1\.jpg') ]] ||
  e2e_fail "with --view-everything the view did not load the page's pictures"
e2e_log "PASS"
