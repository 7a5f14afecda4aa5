#!/usr/bin/env bash
# Fuzzes one parser for a while: scripts/fuzz.sh TARGET [SECONDS] (default 600).
# TARGET is a name under tests/fuzz/corpus (product_result, answer_unwrap, hls_playlist,
# comment_list, ini_reader, startup_options, collect_options, base64, retry_after, shown_price,
# asset_path).
# Builds the fuzz targets with clang in build-fuzz/, starts from the seed corpus of the tree
# and keeps what it learns in build-fuzz/corpus/TARGET. A fault's input is written as
# build-fuzz/findings/TARGET-crash-... ; once fixed, copy it into tests/fuzz/corpus/TARGET/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}
seconds=${2:-600}
seeds="$root/tests/fuzz/corpus/$target"
[[ -d "$seeds" ]] || { echo "no such fuzz target: $target" >&2; exit 2; }
build="$root/build-fuzz"

if [[ ! -x "$build/tests/fuzz/fuzz_$target" ]]; then
  CC=clang CXX=clang++ "$root/scripts/setup.sh" "$build" -DTRAWLBOX_FUZZ=ON -DTRAWLBOX_GUI=OFF
else
  cmake --build "$build" -j2 --target "fuzz_$target" >/dev/null
fi
mkdir -p "$build/corpus/$target" "$build/findings"
exec "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
  -artifact_prefix="$build/findings/$target-" -print_final_stats=1 \
  "$build/corpus/$target" "$seeds"
