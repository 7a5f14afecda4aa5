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

shop_capture_setup
out=$E2E_TMP/out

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

# The README's way to one CSV of a run's records, as written there.
(cd "$E2E_TMP" &&
{ echo 'shop,productId,title,price,currency,sales,store,state,failedItems,record'
  jq -r '.record // empty' report.jsonl | xargs -r -d '\n' jq -r \
    '[.shop, .productId, .title, .price.amount, .price.currency, .sales, .store.name,
      .state, (.failedItems | length), input_filename] | @csv'
} > products.csv) || e2e_fail "the README's jq command failed"
[[ $(wc -l < "$E2E_TMP/products.csv") -eq 10 ]] || e2e_fail "products.csv: $(cat "$E2E_TMP/products.csv")"
grep -q -x -F "\"jd\",\"100012345678\",\"京东 降噪耳机 Pro 🎧\",2499,\"CNY\",\"20万+\",\"声学自营旗舰店\",\"incomplete\",1,\"$out/100012345678/商品信息.json\"" \
  "$E2E_TMP/products.csv" || e2e_fail "products.csv: $(cat "$E2E_TMP/products.csv")"

# originals <save location> <expected [path, source, original] lists as JSON>: the pictures
# of the AliExpress page of previews, as its record names them.
originals() {
  /usr/bin/python3 - "$1/1005009876543210/商品信息.json" "$2" <<'PY' || e2e_fail "originals in $1: see above"
import json, sys
record = json.load(open(sys.argv[1], encoding="utf-8"))
files = [[f["path"], f["source"], f["original"]] for f in record["files"] if f["original"] is not None]
if files != json.loads(sys.argv[2]):
    sys.exit(json.dumps(files, ensure_ascii=False))
PY
}
# With --originals each picture is its host's original, but for the one whose original is
# gone: that one is the page's preview, and its record says so.
full=https://ae01.alicdn.com/kf/full
collect --collect=product https://www.aliexpress.com/item/1005009876543210.html \
  "--save-location=$E2E_TMP/originals" "--subfolder-rule={id}" --categories=main,sku,detail \
  --originals --write-json --timeout=60
[[ $status -eq 0 ]] || e2e_fail "exit status $status with --originals"
originals "$E2E_TMP/originals" "[
  [\"主图/主图_1.jpg\", \"$full/main_1.jpg\", true],
  [\"主图/主图_2.jpg\", \"$full/main_2.jpg_640x640q90.jpg?v=2\", false],
  [\"SKU图/Clear.jpg\", \"$full/sku_clear.jpg\", true],
  [\"详情图片和视频/详情图_1.jpg\", \"$full/detail_1.jpg\", true]]"
# Without it the previews, none of them an original.
collect --collect=product https://www.aliexpress.com/item/1005009876543210.html \
  "--save-location=$E2E_TMP/previews" "--subfolder-rule={id}" --categories=main,sku,detail \
  --write-json --timeout=60
[[ $status -eq 0 ]] || e2e_fail "exit status $status without --originals"
originals "$E2E_TMP/previews" "[
  [\"主图/主图_1.jpg\", \"$full/main_1.jpg_640x640q90.jpg\", false],
  [\"主图/主图_2.jpg\", \"$full/main_2.jpg_640x640q90.jpg?v=2\", false],
  [\"SKU图/Clear.jpg\", \"$full/sku_clear.jpg_.webp\", false],
  [\"详情图片和视频/详情图_1.jpg\", \"$full/detail_1.200x200.jpg\", false]]"

# 2. Comment pages: each page's record beside its text file.
collect --collect=comments https://www.amazon.com/product-reviews/B0C1234567?pageNumber=1 \
  https://detail.1688.com/offer/612345678901.html "--save-location=$out" "--subfolder-rule={id}" \
  --timeout=30 --write-json
[[ $status -eq 0 ]] || e2e_fail "comments run ended with $status"
/usr/bin/python3 - "$schemas" "$out" <<'PY' || e2e_fail "the comment page records"
import json, os, sys
from jsonschema import Draft202012Validator
schemas, out = sys.argv[1:3]
schema = json.load(open(os.path.join(schemas, "comment-page.schema.json"), encoding="utf-8"))
Draft202012Validator.check_schema(schema)
validator = Draft202012Validator(schema)
expected = {
    "B0C1234567/评论/评论_第1页.json": {
        "pageAddress": "https://www.amazon.com/product-reviews/B0C1234567?pageNumber=1",
        "shop": "amazon", "productId": "B0C1234567", "pageNo": "1",
        "file": "评论/评论_第1页.txt",
        "comments": ["Jane D.  Top Contributor\n5.0 out of 5 stars Keeps coffee hot\n"
                     "Reviewed in the United States on March 3, 2024\n"
                     "Color: Red | Verified Purchase\nGreat tumbler.\nLid seals well. ☕\n",
                     "Ravi\nToo heavy\nReviewed in the United States on April 9, 2024\n"
                     "Heavier than it looks.\n"]},
    "612345678901/评论/评论_第2页.json": {
        "pageAddress": "https://detail.1688.com/offer/612345678901.html",
        "shop": "1688", "productId": "612345678901", "pageNo": "2",
        "file": "评论/评论_第2页.txt"},
}
bad = []
for path, want in expected.items():
    record = json.load(open(os.path.join(out, path), encoding="utf-8"))
    bad += [f"{path}: {e.json_path}: {e.message}" for e in validator.iter_errors(record)]
    bad += [f"{path}: {k} is {record.get(k)!r}" for k, v in want.items() if record.get(k) != v]
    # The record holds the comments of the text file beside it, in order.
    text = open(os.path.join(out, os.path.dirname(path), os.path.basename(record["file"])),
                encoding="utf-8").read()
    rebuilt = "".join(f"第{i}条评论：\n{c}\n\n" for i, c in enumerate(record["comments"], 1))
    if text != rebuilt:
        bad.append(f"{path}: the comments differ from {record['file']}")
print("\n".join(bad), file=sys.stderr)
sys.exit(1 if bad else 0)
PY

# 3. In the window, with "保存JSON" stored as checked: the JD page, whose third description
# picture is gone, ends with the box that counts the failed item and names the folder, not
# with "商品信息采集完毕", and its record is written.
rm -rf "$out" && mkdir -p "$out"
printf '[保存设置]\n保存路径=%s\n保存到子文件夹=1\n子文件夹名称={id}\n[下载设置]\n主图=1\nSKU图=1\n详情图=1\n商品视频=1\n商品参数=1\n原图=0\nJSON=1\n' \
  "$out" > "$E2E_APP_DIR/config.ini"
open_window https://item.jd.com/100012345678.html
e2e_wait_page_loaded
press_until "采集商品信息" "详情图3下载失败" "该网站资源未加载完全或者暂不支持该网站！"
folder=$out/100012345678
e2e_wait_message "商品信息不完整：1项未能保存。" 90
grep -q -x -F "MESSAGE [提示] 商品信息不完整：1项未能保存。\\n文件夹：$folder" "$E2E_TMP/app.stderr" ||
  e2e_fail "the end box: $(grep '商品信息不完整' "$E2E_TMP/app.stderr")"
[[ $(e2e_message_count "商品信息采集完毕") -eq 0 ]] || e2e_fail "an incomplete capture was announced complete"
e2e_ui answer "提示" 确定 || e2e_fail "could not dismiss the end box"
/usr/bin/python3 - "$schemas" "$folder/商品信息.json" <<'PY' || e2e_fail "the window's record"
import json, sys
from jsonschema import Draft202012Validator
schema = json.load(open(sys.argv[1] + "/product-record.schema.json", encoding="utf-8"))
record = json.load(open(sys.argv[2], encoding="utf-8"))
Draft202012Validator(schema).validate(record)
assert record["state"] == "incomplete", record["state"]
assert [(i["kind"], i["number"]) for i in record["failedItems"]] == [("description-picture", 3)]
PY
e2e_close_window

e2e_log "PASS"
