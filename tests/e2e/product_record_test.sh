#!/usr/bin/env bash
# The JSON records of --write-json: one product of every shop's fixture captured in one run,
# each 商品信息.json valid against schema/product-record.schema.json and holding the values
# the fixture pages show; the report names each record; a comment page's record beside its
# text file, valid against schema/comment-page.schema.json. In the window, "保存JSON" writes
# the record, and a capture with a failed item ends with the box that counts the failed items
# and names the folder instead of the completion box.
# Usage: product_record_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
schemas=$(cd "$(dirname "$0")/../../schema" && pwd)
e2e_enter_sandbox "$@"
e2e_install_program "$program"

out=$E2E_TMP/out
mkdir -p "$out"
printf '[保存设置]\n保存路径=/nowhere\n保存到子文件夹=0\n子文件夹名称=\n[下载设置]\n主图=0\nSKU图=0\n详情图=0\n商品视频=0\n商品参数=0\n' \
  > "$E2E_APP_DIR/config.ini"

# 1. One product of every shop, every category, records on.
cat > "$E2E_TMP/pages.txt" <<LIST
https://item.taobao.com/item.htm?id=680123456789
https://detail.tmall.com/item.htm?id=700123456789
https://item.jd.com/100012345678.html
https://shop1234.weidian.com/item.html?itemID=5123456789
https://detail.1688.com/offer/612345678901.html
https://www.aliexpress.com/item/1005001234567890.html
https://www.alibaba.com/product-detail/Ceramic-Mug_1600123456789.html
https://www.amazon.com/dp/B0C1234567
https://mobile.yangkeduo.com/goods.html?goods_id=424242
LIST
collect --collect=product "--from=$E2E_TMP/pages.txt" "--save-location=$out" \
  "--subfolder-rule={id}" --categories=main,sku,detail,video,spec --timeout=60 --write-json \
  "--report=$E2E_TMP/report.jsonl"
[[ $status -eq 1 ]] || e2e_fail "exit status $status, expected 1 (pictures of three shops fail)"

/usr/bin/python3 "$E2E_LIB/check_records.py" "$schemas" "$out" "$E2E_TMP/report.jsonl" \
  "$E2E_LIB/product_records_expected.json" || e2e_fail "the product records"
