#!/usr/bin/env bash
# Real shop pages, captured as a person would capture them: every page of the shared corpus of
# real pages (AliExpress, 1688, Taobao, Alibaba, JD) is served by the fixture shops, assembled
# at run time as its shop carries it, and captured unattended by the real program. Each
# product folder must hold what the page shows a person, as written in
# tests/e2e/real_pages_expected.txt (title, price and shop name, main pictures in order,
# variants, description pictures, parameter lines).
#
# The pages are other people's data: they are read from the corpus (<repository>/../shared/
# corpus, or $TRAWLBOX_CORPUS) when the test runs, never copied into the repository. Without
# the corpus the test says so and is skipped.
# Usage: real_pages_test.sh <trawlbox executable>
here=$(cd "$(dirname "$0")" && pwd)
corpus=${TRAWLBOX_CORPUS:-$here/../../../shared/corpus}/real-pages
if [[ ! -d "$corpus" ]]; then
  echo "the corpus of real pages ($corpus) is absent: skipped"
  exit 77
fi
corpus=$(cd "$corpus" && pwd)
table=$here/real_pages_expected.txt

source "$here/lib/harness.sh"
source "$here/lib/shop_capture.sh"

e2e_prepare_fixtures() {
  python3 "$E2E_LIB/real_pages.py" prepare "$corpus" "$1" "$table" "$E2E_TMP/lists"
}

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"
printf '[保存设置]\n保存路径=/nowhere\n保存到子文件夹=0\n子文件夹名称=\n[下载设置]\n主图=0\nSKU图=0\n详情图=0\n商品视频=0\n商品参数=0\n' \
  > "$E2E_APP_DIR/config.ini"

# Every run goes to its end and every page is checked, so that one report lists everything
# that differs.
out=$E2E_TMP/out
failed_runs=""
for list in "$E2E_TMP"/lists/list-*.txt; do
  number=${list##*/list-}
  number=${number%.txt}
  mkdir -p "$out/$number"
  collect --collect=product "--from=$list" "--save-location=$out/$number" \
    "--subfolder-rule={id}" --categories=main,sku,detail,spec --timeout=30
  [[ $status -eq 0 ]] || failed_runs+=" ${list##*/} (status $status)"
done
python3 "$E2E_LIB/real_pages.py" check "$table" "$out" "$corpus" ||
  e2e_fail "captures differ from what the pages show"
[[ -z "$failed_runs" ]] || e2e_fail "runs that did not capture every page completely:$failed_runs"
e2e_log "PASS"
