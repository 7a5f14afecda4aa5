#!/usr/bin/env bash
# Real Amazon pages, as shops serve them, captured through the real program: every product
# page and the review page of the corpus folder real-pages/amazon (other people's saved pages,
# read where they lie and never copied into the repository) is served at its shop's address,
# and what the program saves is compared with what each page shows a person, written down in
# real_pages_amazon.expected. The pictures are small stand-ins served at the pages' picture
# addresses, each ending with its own address, so a saved file tells where it came from. The
# videos are not served: that the program asked for each at its address is what is checked.
# The corpus lies beside the repository (../shared/corpus) or where TRAWLBOX_CORPUS points;
# without it the test is skipped.
# Usage: real_pages_amazon_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

expectations=$E2E_ROOT/real_pages_amazon.expected
corpus=${TRAWLBOX_CORPUS:-$E2E_ROOT/../../../shared/corpus}/real-pages/amazon
if [[ ! -d "$corpus" ]]; then
  echo "SKIPPED: no corpus of real pages at $corpus (set TRAWLBOX_CORPUS to its folder)" >&2
  exit 77
fi
corpus=$(cd "$corpus" && pwd)

# Serves each page of the expectations at its address, and a stand-in picture at every
# picture address the expectations name: a small JPEG followed by "\n#" and the address.
e2e_prepare_fixtures() {
  local extra=$1
  python3 - "$expectations" "$corpus" "$extra" "$E2E_FIXTURES/m.media-amazon.com/images/I/red_main.jpg" <<'PY'
import os, sys, urllib.parse
expectations, corpus, extra, picture = sys.argv[1:5]
base = open(picture, "rb").read()
page = None
for raw in open(expectations, encoding="utf-8"):
    line = raw.rstrip("\n")
    if not line or line.startswith("#") or ": " not in line:
        continue
    key, value = line.split(": ", 1)
    if key == "page":
        page = value
    elif key == "address":
        parts = urllib.parse.urlsplit(value)
        target = os.path.join(extra, parts.hostname, parts.path.lstrip("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        os.symlink(os.path.join(corpus, page), target)
        with open(target + ".headers", "w") as headers:
            headers.write("Content-Type: text/html; charset=utf-8\n")
    elif key in ("main", "variant", "detail"):
        address = value.rsplit(" = ", 1)[-1]
        parts = urllib.parse.urlsplit(address)
        target = os.path.join(extra, parts.hostname, parts.path.lstrip("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as stand_in:
            stand_in.write(base + b"\n#" + address.encode())
PY
}

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"

out=$E2E_TMP/out
mkdir -p "$out"
printf '[保存设置]\n保存路径=/nowhere\n保存到子文件夹=0\n子文件夹名称=\n' > "$E2E_APP_DIR/config.ini"

grep '^address: ' "$expectations" | grep '/dp/' | cut -c10- > "$E2E_TMP/products.txt"
grep '^address: ' "$expectations" | grep '/product-reviews/' | cut -c10- > "$E2E_TMP/comments.txt"
e2e_log "capturing $(wc -l < "$E2E_TMP/products.txt") product pages"
collect --collect=product "--from=$E2E_TMP/products.txt" "--save-location=$out" \
  "--subfolder-rule={id}" --categories=main,sku,detail,video,spec --timeout=60
cp "$E2E_TMP/run.log" "$E2E_TMP/products.log"
collect --collect=comments "--from=$E2E_TMP/comments.txt" "--save-location=$out" \
  "--subfolder-rule={id}" --timeout=60
cat "$E2E_TMP/run.log" >> "$E2E_TMP/products.log"

python3 - "$expectations" "$out" "$E2E_TMP/products.log" "$E2E_TMP/proxy.log" <<'PY' ||
import os, re, sys
expectations, out, log, proxy_log = sys.argv[1:5]

pages, page = [], None
for raw in open(expectations, encoding="utf-8"):
    line = raw.rstrip("\n")
    if not line or line.startswith("#"):
        continue
    key, _, value = line.partition(": ")
    if key == "page":
        page = {"page": value, "main": [], "variant": [], "detail": [], "line": [],
                "video": [], "detail-video": []}
        pages.append(page)
    elif key in ("main", "variant", "detail", "line", "video", "detail-video"):
        page[key].append(value)
    else:
        page[key] = value

faults = []
def differ(page, what, found, expected):
    if found != expected:
        faults.append("%s: %s\n  found:    %r\n  expected: %r" % (page["page"], what, found, expected))

def origin(path):
    """The address a saved stand-in picture was served from."""
    data = open(path, "rb").read()
    at = data.rfind(b"\n#")
    return data[at + 2:].decode() if at >= 0 else "<not a stand-in: %d bytes>" % len(data)

def numbered(folder, prefix):
    """The addresses of the pictures saved as <prefix><n>.<extension>, in the order of n."""
    if not os.path.isdir(folder):
        return []
    found = []
    for name in os.listdir(folder):
        match = re.fullmatch(re.escape(prefix) + r"(\d+)\.\w+", name)
        if match:
            found.append((int(match.group(1)), origin(os.path.join(folder, name))))
        else:
            found.append((10**9, "<unexpected file %s>" % name))
    return [address for _, address in sorted(found)]

def safe(name):
    return re.sub(r'[\\/:*?"<>|]', "_", name)

def metadata(folder):
    lines = {}
    path = os.path.join(folder, "元数据.txt")
    if os.path.isfile(path):
        for line in open(path, encoding="utf-8").read().splitlines():
            key, _, value = line.partition(": ")
            lines[key] = value
    return lines

for page in pages:
    folder = os.path.join(out, page["id"])
    if not os.path.isdir(folder):
        faults.append("%s: no folder %s" % (page["page"], page["id"]))
        continue
    if "comments" in page:
        path = os.path.join(folder, "评论", page["comments-file"])
        text = open(path, encoding="utf-8").read() if os.path.isfile(path) else ""
        differ(page, "comments in " + page["comments-file"],
               len(re.findall(r"^第\d+条评论：$", text, re.M)), int(page["comments"]))
        continue
    meta = metadata(folder)
    differ(page, "id", meta.get("商品id"), page["id"])
    differ(page, "title", meta.get("商品名称"), page.get("title"))
    differ(page, "shop name", meta.get("店铺名称"), page.get("shop"))
    differ(page, "price", meta.get("商品价格"), page.get("price"))
    differ(page, "main pictures", numbered(os.path.join(folder, "主图"), "主图_"), page["main"])
    variants = {}
    sku = os.path.join(folder, "SKU图")
    if os.path.isdir(sku):
        for name in os.listdir(sku):
            variants[os.path.splitext(name)[0]] = origin(os.path.join(sku, name))
    expected = {}
    for entry in page["variant"]:
        name, _, address = entry.rpartition(" = ")
        expected[safe(name)] = address
    differ(page, "variants", variants, expected)
    differ(page, "description pictures",
           numbered(os.path.join(folder, "详情图片和视频"), "详情图_"), page["detail"])
    path = os.path.join(folder, "规格参数.txt")
    lines = open(path, encoding="utf-8").read().splitlines() if os.path.isfile(path) else None
    differ(page, "parameter lines", lines, page["line"])

requested = set()
for line in open(proxy_log, encoding="utf-8", errors="replace"):
    parts = line.split()
    if len(parts) >= 2 and parts[0] == "GET":
        requested.add(parts[1])
with_videos = set()
for page in pages:
    for address in page["video"] + page["detail-video"]:
        if address not in requested:
            faults.append("%s: the video %s was never asked for" % (page["page"], address))
    if page["video"] or page["detail-video"]:
        with_videos.add(page["address"])

# Every picture is served; only the videos, which are not, may fail.
# A line that names a failed item starts with its page's address: a message line
# ("<address>: [提示] ...") or a line of the summary's list ("  <address>: <item>: <reason>").
def page_of(line):
    match = re.match(r"\s*(https?://\S+?): ", line)
    return match.group(1) if match else None
failed = [line for line in open(log, encoding="utf-8", errors="replace") if "失败" in line and
          not ("视频" in line and page_of(line) in with_videos)]
if failed:
    faults.append("failed items:\n" + "".join(failed[:20]))
for fault in faults:
    print(fault, file=sys.stderr)
sys.exit(1 if faults else 0)
PY
  e2e_fail "the saved products differ from the pages"
e2e_log "all $(grep -c '^page: ' "$expectations") pages saved as they show"
