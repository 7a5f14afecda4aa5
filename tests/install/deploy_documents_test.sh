#!/usr/bin/env bash
# The documents for running a list split across machines (deploy/): the Kubernetes manifest
# parses, is an Indexed Job whose pods run the program under xvfb-run with
# --shard=$JOB_COMPLETION_INDEX/N for N = its completions, each with its own archive and
# report on a shared volume; the container recipe starts from Debian 12 and installs the
# project's Debian package and xvfb. They are documents: nothing is built or run here.
# Usage: deploy_documents_test.sh [build folder, unused]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
python3 - "$root/deploy/trawlbox-shards-job.yaml" "$root/deploy/Dockerfile" "$root/README.md" <<'PY'
import re
import sys

import yaml

manifest_path, dockerfile_path, readme_path = sys.argv[1:4]


def fail(text):
    print("[deploy] FAIL: " + text, file=sys.stderr)
    sys.exit(1)


documents = [d for d in yaml.safe_load_all(open(manifest_path, encoding="utf-8")) if d]
if len(documents) != 1:
    fail("the manifest holds %d documents, expected one Job" % len(documents))
job = documents[0]
if job.get("apiVersion") != "batch/v1" or job.get("kind") != "Job":
    fail("not a batch/v1 Job")
spec = job["spec"]
if spec.get("completionMode") != "Indexed":
    fail("not an Indexed Job")
parts = spec.get("completions")
if not isinstance(parts, int) or parts < 1:
    fail("completions is no positive number")
pod = spec["template"]["spec"]
if pod.get("restartPolicy") not in ("Never", "OnFailure"):
    fail("a Job's pods need restartPolicy Never or OnFailure")
containers = pod["containers"]
if len(containers) != 1:
    fail("one container expected")
command = " ".join(containers[0].get("command", []) + containers[0].get("args", []))
for needed in ("xvfb-run", "trawlbox --collect=", "--from=/data/",
               "--shard=$JOB_COMPLETION_INDEX/%d" % parts,
               "--archive=/data/archive-$JOB_COMPLETION_INDEX",
               "--report=/data/report-$JOB_COMPLETION_INDEX"):
    if needed not in command:
        fail("the pod's command lacks %r: %s" % (needed, command))
mounts = {m["name"]: m["mountPath"] for m in containers[0].get("volumeMounts", [])}
volumes = {v["name"]: v for v in pod.get("volumes", [])}
if mounts.get("data") != "/data" or "persistentVolumeClaim" not in volumes.get("data", {}):
    fail("the shared volume is not mounted at /data")

lines = [l.strip() for l in open(dockerfile_path, encoding="utf-8")]
instructions = [l for l in lines if l and not l.startswith("#")]
if not instructions or instructions[0] not in ("FROM debian:12", "FROM debian:bookworm"):
    fail("the container recipe does not start from Debian 12")
text = "\n".join(instructions)
if not re.search(r"COPY\s+trawlbox_\*_amd64\.deb", text):
    fail("the recipe does not copy the project's .deb")
if not re.search(r"apt-get install[^\n]*(\\\n[^\n]*)*/tmp/trawlbox_\*_amd64\.deb", text):
    fail("the recipe does not install the .deb with apt-get")
if not re.search(r"\bxvfb\b", text):
    fail("the recipe does not install xvfb (xvfb-run)")

readme = open(readme_path, encoding="utf-8").read()
if "## Splitting a run across machines" not in readme:
    fail("the README has no section on splitting a run")
for needed in ("parallel", "--sshlogin", "deploy/trawlbox-shards-job.yaml", "deploy/Dockerfile",
               "--shard="):
    if needed not in readme:
        fail("the README's section lacks %r" % needed)
print("[deploy] PASS", file=sys.stderr)
PY
