#!/usr/bin/env bash
# Unattended collection from the command line: a list of pages (two products of different
# shops and one unsupported page) gives two complete folders, a refusal line, the summary and
# exit status 1; a page whose data answer comes late is still captured; a page that never
# becomes ready ends at the time-out with a clear line; comments mode writes the comment
# files; config.ini is never changed; unusable arguments end with status 2 and the usage.
# Usage: unattended_collection_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"

out=$E2E_TMP/out
mkdir -p "$out"
printf '[保存设置]\n保存路径=/nowhere\n保存到子文件夹=0\n子文件夹名称=\n[下载设置]\n主图=0\nSKU图=0\n详情图=0\n商品视频=0\n商品参数=0\n' \
  > "$E2E_APP_DIR/config.ini"
cp "$E2E_APP_DIR/config.ini" "$E2E_TMP/config.before"


# 1. Three addresses from a file.
cat > "$E2E_TMP/pages.txt" <<LIST
# two products of two shops, and a page that is no product
https://item.taobao.com/item.htm?id=680123456789

https://mobile.yangkeduo.com/goods.html?goods_id=424242
https://img.alicdn.com/imgextra/main_red.jpg
LIST
collect --collect=product "--from=$E2E_TMP/pages.txt" "--save-location=$out" \
  "--subfolder-rule={id}" --categories=main,sku,detail,video,spec --timeout=30
[[ $status -eq 1 ]] || e2e_fail "exit status $status, expected 1"
cmp -s "$E2E_TMP/config.before" "$E2E_APP_DIR/config.ini" || e2e_fail "config.ini was changed"
img=$E2E_FIXTURES/img.alicdn.com/imgextra
cmp -s "$img/main_blue.jpg" "$out/680123456789/主图/主图_3.jpg" || e2e_fail "Taobao main picture 3"
cmp -s "$img/sku_purple.jpg" "$out/680123456789/SKU图/紫色.jpg" || e2e_fail "Taobao variant picture"
[[ $(find "$out/680123456789" -type f | wc -l) -eq 11 ]] || e2e_fail "Taobao folder incomplete"
pdd=$E2E_FIXTURES/img.pddpic.com/goods
cmp -s "$pdd/main_magenta.jpg" "$out/424242/主图/主图_2.jpg" || e2e_fail "Pinduoduo main picture 2"
cmp -s "$pdd/detail_1.jpg" "$out/424242/详情图片和视频/详情图_1.jpg" || e2e_fail "Pinduoduo detail picture"
[[ "$(cat "$out/424242/规格参数.txt")" == "材质：316 不锈钢" ]] || e2e_fail "Pinduoduo product parameters"
has_line "https://img.alicdn.com/imgextra/main_red.jpg: [提示] 当前网页暂不支持"
has_line "Summary:"
has_line "    folder: $out/680123456789"
has_line "    folder: $out/424242"
has_line "    refused: 当前网页暂不支持"
grep -q -E '^https://item.taobao.com/item.htm\?id=680123456789: [0-9]+% \(item [0-9]+ of 11\)$' "$E2E_TMP/run.log" ||
  e2e_fail "no progress lines"

# 2. A late data answer is waited for; a page that never becomes ready ends at the time-out.
rm -rf "$out" && mkdir -p "$out"
collect --collect=product https://item.taobao.com/item.htm?answer=3.0 "--save-location=$out" \
  --subfolder-rule= --categories=main --timeout=30
[[ $status -eq 0 ]] || e2e_fail "the late page: exit status $status, expected 0"
cmp -s "$img/main_red.jpg" "$out/主图/主图_1.jpg" || e2e_fail "the late page was not captured"
collect --collect=product https://item.taobao.com/item.htm?answer=none "--save-location=$out" --timeout=3
has_line "https://item.taobao.com/item.htm?answer=none: the page was not ready after 3 s; trying it as it is"
has_line "https://item.taobao.com/item.htm?answer=none: [提示] 该网站资源未加载完全或者暂不支持该网站！"
[[ $status -eq 1 ]] || e2e_fail "exit status $status, expected 1"

# 3. Comments mode.
rm -rf "$out" && mkdir -p "$out"
collect --collect=comments https://item.taobao.com/comments.htm "--save-location=$out" \
  "--subfolder-rule={id}"
[[ $status -eq 0 ]] || e2e_fail "comments run ended with $status"
[[ -s "$out/680123456789/评论/评论_第2页.txt" ]] || e2e_fail "no comment file"
cmp -s "$E2E_TMP/config.before" "$E2E_APP_DIR/config.ini" || e2e_fail "config.ini was changed"

# 4. Unusable arguments and the usage.
collect --collect=everything https://item.taobao.com/item.htm
[[ $status -eq 2 ]] || e2e_fail "unusable arguments gave $status"
grep -q -- '--collect=product' "$E2E_TMP/run.log" || e2e_fail "no usage text"
# The whole text first: grep -q would stop reading early and the program would end on a
# broken pipe.
help_text=$("$E2E_APP" --help)
grep -q -- '--from=FILE' <<<"$help_text" || e2e_fail "--help does not show the options"

e2e_log "PASS"
