"""Checks the product records of tests/e2e/product_record_test.sh: run with Debian's python3
and its python3-jsonschema (scripts/packages.txt).

Usage: check_records.py <schema folder> <save location> <report file> <expected values>

Each <save location>/<id>/商品信息.json must be valid against the product record schema and
hold the expected values (product_records_expected.json: every key but capturedAt, with the
lists written compactly: files as [path, kind, number, source, original], variants as
[name, picture, source], parameters as [name, value], failed items without their message);
capturedAt must be within the last ten minutes; each report line must name its record.
"""
import datetime
import json
import os
import sys

from jsonschema import Draft202012Validator

schemas, out, report, expected_path = sys.argv[1:5]
with open(os.path.join(schemas, "product-record.schema.json"), encoding="utf-8") as f:
    schema = json.load(f)
Draft202012Validator.check_schema(schema)
validator = Draft202012Validator(schema, format_checker=Draft202012Validator.FORMAT_CHECKER)
with open(expected_path, encoding="utf-8") as f:
    expected = json.load(f)

failures = []
now = datetime.datetime.now(datetime.timezone.utc)
folders = sorted(os.listdir(out))
if folders != sorted(expected):
    failures.append(f"product folders {folders}, expected {sorted(expected)}")
for folder in folders:
    path = os.path.join(out, folder, "商品信息.json")
    if not os.path.isfile(path):
        failures.append(f"{folder}: no 商品信息.json")
        continue
    with open(path, encoding="utf-8") as f:
        record = json.load(f)
    for error in validator.iter_errors(record):
        failures.append(f"{folder}: {error.json_path}: {error.message}")
    captured = datetime.datetime.strptime(record.get("capturedAt", ""), "%Y-%m-%dT%H:%M:%SZ")
    captured = captured.replace(tzinfo=datetime.timezone.utc)
    if not datetime.timedelta(0) <= now - captured <= datetime.timedelta(minutes=10):
        failures.append(f"{folder}: capturedAt {record['capturedAt']} is not the run's time")
    compact = dict(record)
    compact.pop("capturedAt", None)
    compact["files"] = [[f["path"], f["kind"], f["number"], f["source"], f["original"]]
                        for f in record["files"]]
    compact["variants"] = [[v["name"], v["picture"], v["source"]] for v in record["variants"]]
    compact["parameters"] = [[p["name"], p["value"]] for p in record["parameters"]]
    compact["failedItems"] = [{k: v for k, v in item.items() if k != "message"}
                              for item in record["failedItems"]]
    want = expected.get(folder, {})
    for key in sorted(set(want) | set(compact)):
        if compact.get(key) != want.get(key):
            failures.append(f"{folder}: {key} is {json.dumps(compact.get(key), ensure_ascii=False)},"
                            f" expected {json.dumps(want.get(key), ensure_ascii=False)}")
    # Every file the record names is there, and every file there is named (the record aside).
    named = {f["path"] for f in record["files"]}
    present = set()
    for root, _, names in os.walk(os.path.join(out, folder)):
        for name in names:
            present.add(os.path.relpath(os.path.join(root, name), os.path.join(out, folder)))
    present.discard("商品信息.json")
    if named != present:
        failures.append(f"{folder}: the record names {sorted(named)}, the folder holds {sorted(present)}")

with open(report, encoding="utf-8") as f:
    lines = [json.loads(line) for line in f]
if len(lines) != len(expected):
    failures.append(f"{len(lines)} report lines")
for line in lines:
    if line.get("record") != os.path.join(line.get("folder") or "", "商品信息.json"):
        failures.append(f"report line of {line['address']} names the record {line.get('record')}")

for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
