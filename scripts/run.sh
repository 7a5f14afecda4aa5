#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds and starts Trawlbox.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" "$root/build"
exec "$root/build/app/trawlbox" "$@"
