#!/usr/bin/env python3
"""Serves the real shop pages of the corpus through the fixture shops and checks their captures.

    real_pages.py prepare <corpus> <extra fixtures> <table> <lists folder>
        Reads the expectations table, and for every page of it whose corpus file exists
        assembles the page as its shop carries it (the data in a script element, or the
        rendered fragment in a body) at the page's address, its data answer where the shop
        fetches one, and a small stand-in picture at every picture address the table names
        (the picture bytes followed by the address, so a saved file tells where it came from).
        Writes the page lists of the runs: list-1.txt, list-2.txt, ... (no two pages of one
        list share a product id).
    real_pages.py check <table> <output folder>
        Checks every product folder the runs wrote (<output folder>/<list number>/<id>)
        against the table: the metadata lines, the main pictures in order, the variant
        pictures by name, the description pictures in order and the parameter lines.

The table (tests/e2e/real_pages_expected.txt): blocks of tab-separated lines, one block per
page, starting with "page" and the corpus file (<shop>/<file>):
    page        aliexpress/runParams-item-1.js
    address     the address the page is opened at
    id          the product id, naming the product folder
    title, price, shop      the metadata lines "商品名称: ", "商品价格: ", "店铺名称: "
    main        a main picture's address (in order)
    variant     a variant's name and its picture's address
    detail      a description picture's address (in order)
    param       a parameter line (in order)
    noparams    the page shows no parameter lines
Lines starting with "#" are comments.
"""
import json
import os
import sys
import urllib.parse

# The bytes a stand-in picture begins with: a JPEG's start of image and its first marker.
PICTURE_HEAD = b"\xff\xd8\xff\xe0"
FORBIDDEN = '\\/:*?"<>|'


def read_table(path):
    pages, page = [], None
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            key, _, rest = line.partition("\t")
            values = rest.split("\t")
            if key == "page":
                page = {"file": rest, "main": [], "variant": [], "detail": [], "param": [],
                        "line": number}
                pages.append(page)
            elif page is None:
                sys.exit(f"{path}:{number}: a line before the first page")
            elif key in ("main", "detail", "param"):
                page[key].append(rest)
            elif key == "variant":
                page["variant"].append((values[0], values[1]))
            elif key == "noparams":
                page["noparams"] = True
            else:
                page[key] = rest
    return pages


def fixture_path(folder, address):
    parts = urllib.parse.urlsplit(address)
    path = parts.path or "/"
    if path.endswith("/"):
        path += "__index"
    return os.path.join(folder, parts.hostname, path.lstrip("/"))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def in_script(text):
    # Inside a script element, "</script" would end it early; "<\/" is the same in JavaScript.
    return text.replace("</", "<\\/")


def html(head, body):
    return ("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n" + head +
            "</head>\n<body>\n" + body + "\n</body>\n</html>\n")


def assemble(page, corpus, extra):
    shop, _, name = page["file"].partition("/")
    with open(os.path.join(corpus, page["file"]), encoding="utf-8") as source:
        text = source.read()
    address = page["address"]
    if shop == "aliexpress":  # the page's own script assigns window.runParams
        document = html("", "<div id=\"root\"></div>\n<script>\n" + in_script(text) + "\n</script>")
    elif shop == "1688":  # the page's own script assigns window.__INIT_DATA
        data = json.dumps(json.load(open(os.path.join(corpus, page["file"]), encoding="utf-8")),
                          ensure_ascii=False)
        document = html("", "<div id=\"app\"></div>\n<script>\nwindow.__INIT_DATA = " +
                        in_script(data) + ";\n</script>")
    elif shop == "jd":  # the page's own script assigns pageConfig
        document = html("<script>\nvar pageConfig = " + in_script(text.strip()) + ";\n</script>\n",
                        "<div class=\"w\"></div>")
    elif shop == "alibaba":  # the rendered main element of the page
        document = html("", text)
    elif shop == "taobao":
        # The page asks the item data interface for its data, as the shop's page does; the
        # answer wraps the item data in the interface's envelope.
        answer_path = "/h5/mtop.taobao.pcdetail.data.get/corpus-" + page["id"] + "/"
        data = json.load(open(os.path.join(corpus, page["file"]), encoding="utf-8"))
        data.pop("_note", None)
        answer = {"api": "mtop.taobao.pcdetail.data.get", "v": "1.0",
                  "ret": ["SUCCESS::调用成功"], "data": data}
        write(fixture_path(extra, "https://h5api.m.taobao.com" + answer_path),
              "mtopjsonppcdetail1(" + json.dumps(answer, ensure_ascii=False) + ")")
        write(fixture_path(extra, "https://h5api.m.taobao.com" + answer_path) + ".headers",
              "Content-Type: application/javascript; charset=utf-8\n")
        document = html("<script>function mtopjsonppcdetail1(answer) {}</script>\n"
                        "<script src=\"https://h5api.m.taobao.com" + answer_path +
                        "?jsv=2.7.2&appKey=12574478&api=mtop.taobao.pcdetail.data.get"
                        "&type=jsonp&callback=mtopjsonppcdetail1\"></script>\n",
                        "<div id=\"ice-container\"></div>")
    else:
        sys.exit("no page shell for the shop " + shop)
    path = fixture_path(extra, address)
    write(path, document)
    write(path + ".headers", "Content-Type: text/html; charset=utf-8\n")
    for picture in page["main"] + [v[1] for v in page["variant"]] + page["detail"]:
        write(fixture_path(extra, picture), PICTURE_HEAD + picture.encode("utf-8"))


def runs_of(pages):
    """The pages in runs where no two pages of a run share a product id (each run saves into
    one folder per id), in the table's order."""
    runs = []
    for page in pages:
        for run in runs:
            if page["id"] not in {p["id"] for p in run}:
                run.append(page)
                break
        else:
            runs.append([page])
    return runs


def prepare(corpus, extra, table, lists):
    pages = [p for p in read_table(table) if os.path.isfile(os.path.join(corpus, p["file"]))]
    for page in pages:
        assemble(page, corpus, extra)
    runs = runs_of(pages)
    os.makedirs(lists, exist_ok=True)
    for number, run in enumerate(runs, 1):
        write(os.path.join(lists, f"list-{number}.txt"),
              "".join(p["address"] + "\n" for p in run))
    print(f"{len(pages)} corpus pages in {len(runs)} runs")


def picture_source(path):
    with open(path, "rb") as picture:
        data = picture.read()
    if not data.startswith(PICTURE_HEAD):
        return f"<not a stand-in picture: {data[:20]!r}>"
    return data[len(PICTURE_HEAD):].decode("utf-8", "replace")


def safe_name(text):
    name = "".join("_" if c in FORBIDDEN or c == "\0" else c for c in text)
    return "_" * len(name) if name and set(name) == {"."} else name


def check_page(page, folder):
    faults = []
    if not os.path.isdir(folder):
        return [f"no product folder {folder}"]
    meta_path = os.path.join(folder, "元数据.txt")
    meta = open(meta_path, encoding="utf-8").read().split("\n") if os.path.exists(meta_path) else []
    for key, label in (("title", "商品名称: "), ("price", "商品价格: "), ("shop", "店铺名称: ")):
        if key in page and label + page[key] not in meta:
            found = [line for line in meta if line.startswith(label)]
            faults.append(f"元数据.txt: expected \"{label}{page[key]}\", found {found}")

    def pictures(sub, prefix, expected):
        where = os.path.join(folder, sub)
        names = sorted(os.listdir(where)) if os.path.isdir(where) else []
        wanted = [f"{prefix}{n}.jpg" for n in range(1, len(expected) + 1)]
        if sorted(names) != sorted(wanted):
            faults.append(f"{sub}: files {names}, expected {wanted}")
            return
        for name, address in zip(wanted, expected):
            source = picture_source(os.path.join(where, name))
            if source != address:
                faults.append(f"{sub}/{name}: from {source}, expected {address}")

    pictures("主图", "主图_", page["main"])
    pictures("详情图片和视频", "详情图_", page["detail"])
    where = os.path.join(folder, "SKU图")
    names = sorted(os.listdir(where)) if os.path.isdir(where) else []
    wanted = {safe_name(name) + ".jpg": address for name, address in page["variant"]}
    if sorted(names) != sorted(wanted):
        faults.append(f"SKU图: files {names}, expected {sorted(wanted)}")
    else:
        for name, address in wanted.items():
            source = picture_source(os.path.join(where, name))
            if source != address:
                faults.append(f"SKU图/{name}: from {source}, expected {address}")
    params_path = os.path.join(folder, "规格参数.txt")
    lines = []
    if os.path.exists(params_path):
        lines = open(params_path, encoding="utf-8").read().split("\n")
        if lines and lines[-1] == "":
            lines.pop()
    if (page["param"] or page.get("noparams")) and lines != page["param"]:
        faults.append(f"规格参数.txt: {lines}, expected {page['param']}")
    return faults


def check(table, output, corpus):
    pages = [p for p in read_table(table) if os.path.isfile(os.path.join(corpus, p["file"]))]
    runs, faults = runs_of(pages), 0
    for number, run in enumerate(runs, 1):
        for page in run:
            found = check_page(page, os.path.join(output, str(number), page["id"]))
            for fault in found:
                print(f"{page['file']}: {fault}")
            if not found:
                print(f"{page['file']}: as the page shows it")
            faults += len(found)
    return 1 if faults else 0


if __name__ == "__main__":
    if sys.argv[1] == "prepare":
        prepare(*sys.argv[2:6])
    elif sys.argv[1] == "check":
        sys.exit(check(*sys.argv[2:5]))
    else:
        sys.exit(__doc__)
