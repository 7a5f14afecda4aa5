#!/usr/bin/env bash
# Runs a window test program on an X display of its own (a private Xvfb). For the tests that
# drive the display's one real pointer: no window of a test running beside them can come
# between the pointer and their window. Listing the tests needs no display.
set -euo pipefail
for argument in "$@"; do
  [[ $argument == --gtest_list_tests ]] && exec "$@"
done
exec xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$@"
