#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds, checks that the includes follow
# the layers (scripts/check_layers.sh) and that the C++ files are formatted
# (scripts/check_format.sh), and runs every test: the unit tests, the window and browser tests under Xvfb, the end-to-end tests,
# the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz
# target once over its seed corpus (no time-based fuzzing here: see scripts/fuzz.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh" "$root/build"
"$root/scripts/setup.sh" "$root/build-sanitize" -DTRAWLBOX_SANITIZE=ON -DTRAWLBOX_GUI=OFF
CC=clang CXX=clang++ "$root/scripts/setup.sh" "$root/build-fuzz" -DTRAWLBOX_FUZZ=ON -DTRAWLBOX_GUI=OFF

echo "== layers"
"$root/scripts/check_layers.sh"

echo "== format"
"$root/scripts/check_format.sh"

# A test that hangs fails after this many seconds instead of holding up the whole run (tests
# with a time-out of their own, the end-to-end and install tests, keep theirs).
timeout=300

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== unit tests, sanitizer build"
ctest --test-dir "$root/build-sanitize" --output-on-failure --timeout "$timeout" -L unit

echo "== fuzz targets over their seed corpora"
ctest --test-dir "$root/build-fuzz" --output-on-failure --timeout "$timeout" -L fuzz

echo "== all tests (window tests run under Xvfb)"
# -noreset: Xvfb otherwise resets whenever its last client leaves, and a window test starting
# during that reset finds no display (seen with tests run side by side).
xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" ctest --test-dir "$root/build" --output-on-failure --timeout "$timeout"
echo "All tests passed."
