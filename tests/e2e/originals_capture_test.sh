#!/usr/bin/env bash
# Full-size originals: an AliExpress fixture page names every picture as a preview of its
# image host (a size, quality or format after the real extension, or a size before it).
# With --originals (the "下载原图" box) each picture is the host's original, and a picture
# whose original is gone is the page's preview, without a failure line and with exit status
# 0. Without it, nothing changes: the previews are saved and no original is asked for.
# Usage: originals_capture_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"

pictures=$E2E_FIXTURES/ae01.alicdn.com/kf/full
page=https://www.aliexpress.com/item/1005009876543210.html
printf '[保存设置]\n保存路径=/nowhere\n保存到子文件夹=0\n子文件夹名称=\n[下载设置]\n主图=0\nSKU图=0\n详情图=0\n商品视频=0\n商品参数=0\n' \
  > "$E2E_APP_DIR/config.ini"
cp "$E2E_APP_DIR/config.ini" "$E2E_TMP/config.before"

# asked_for <address>: the fixture proxy was asked for exactly this address since line
# $log_start of its log.
log_start=1
# (Each line of the log is "GET <address> <time>".)
asked_for() {
  awk -v start="$log_start" -v want="$1" \
    'NR >= start && $1 == "GET" && $2 == want {found = 1} END {exit !found}' "$E2E_TMP/proxy.log"
}

# 1. With the box on.
out=$E2E_TMP/originals
mkdir -p "$out"
collect --collect=product "$page" "--save-location=$out" "--subfolder-rule={id}" \
  --categories=main,sku,detail --originals --timeout=60
[[ $status -eq 0 ]] || e2e_fail "exit status $status, expected 0 (a missing original is no failure)"
if grep -q '下载失败' "$E2E_TMP/run.log"; then e2e_fail "a failure line: $(grep '下载失败' "$E2E_TMP/run.log")"; fi
folder=$out/1005009876543210
same_entries "$folder" 元数据.txt 主图 主图/主图_1.jpg 主图/主图_2.jpg SKU图 SKU图/Clear.jpg \
  详情图片和视频 详情图片和视频/详情图_1.jpg
same_file "$pictures/main_1.jpg" "$folder/主图/主图_1.jpg"
same_file "$pictures/main_2.jpg_640x640q90.jpg" "$folder/主图/主图_2.jpg"
same_file "$pictures/sku_clear.jpg" "$folder/SKU图/Clear.jpg"
same_file "$pictures/detail_1.jpg" "$folder/详情图片和视频/详情图_1.jpg"
# The gone original was asked for first, without its query, then the page's own address.
asked_for "https://ae01.alicdn.com/kf/full/main_2.jpg" || e2e_fail "the original of 主图_2 was not asked for"
asked_for "https://ae01.alicdn.com/kf/full/main_2.jpg_640x640q90.jpg?v=2" ||
  e2e_fail "the preview of 主图_2 was not fetched"
# An unattended run leaves config.ini alone.
cmp -s "$E2E_TMP/config.before" "$E2E_APP_DIR/config.ini" || e2e_fail "config.ini changed"

# 2. With the box off, as before: the previews, and no original is asked for.
log_start=$(($(wc -l < "$E2E_TMP/proxy.log") + 1))
out=$E2E_TMP/previews
mkdir -p "$out"
collect --collect=product "$page" "--save-location=$out" "--subfolder-rule={id}" \
  --categories=main,sku,detail --timeout=60
[[ $status -eq 0 ]] || e2e_fail "exit status $status without --originals"
folder=$out/1005009876543210
same_entries "$folder" 元数据.txt 主图 主图/主图_1.jpg 主图/主图_2.jpg SKU图 SKU图/Clear.jpg \
  详情图片和视频 详情图片和视频/详情图_1.jpg
same_file "$pictures/main_1.jpg_640x640q90.jpg" "$folder/主图/主图_1.jpg"
same_file "$pictures/main_2.jpg_640x640q90.jpg" "$folder/主图/主图_2.jpg"
same_file "$pictures/sku_clear.jpg_.webp" "$folder/SKU图/Clear.jpg"
same_file "$pictures/detail_1.200x200.jpg" "$folder/详情图片和视频/详情图_1.jpg"
for original in main_1.jpg main_2.jpg sku_clear.jpg detail_1.jpg; do
  if asked_for "https://ae01.alicdn.com/kf/full/$original"; then e2e_fail "$original was asked for"; fi
done

# 3. The box stored in config.ini does the same as --originals.
sed -i 's/^商品参数=0$/商品参数=0\n原图=1/' "$E2E_APP_DIR/config.ini"
out=$E2E_TMP/from_config
mkdir -p "$out"
collect --collect=product "$page" "--save-location=$out" "--subfolder-rule={id}" \
  --categories=main,sku,detail --timeout=60
[[ $status -eq 0 ]] || e2e_fail "exit status $status with 原图=1"
same_file "$pictures/main_1.jpg" "$out/1005009876543210/主图/主图_1.jpg"
same_file "$pictures/main_2.jpg_640x640q90.jpg" "$out/1005009876543210/主图/主图_2.jpg"

e2e_log "PASS"
