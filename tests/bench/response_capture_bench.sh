#!/usr/bin/env bash
# Response capture benchmark (not a test: it prints figures, nothing fails on speed).
#
# Run from anywhere, with a configured build folder (it builds the benchmark's target,
# response_capture_bench, which is built with the program):
#   tests/bench/response_capture_bench.sh [<build dir> [<rounds>]]   (default: build, 21)
#
# A real WebKitGTK view under Xvfb loads a page from a loopback site with 300 subresources
# (200 pictures, 50 style sheets, 50 scripts) and 50 XHR answers, alternately without and with
# the response observer attached. Two pages: a product page, where 5 of the 50 answers come
# from a shop data interface (the observer reads each and makes it a page variable), and the
# worst case, where all 50 do. A load lasts from the navigation's start until every
# subresource and answer has arrived. Prints each round, the medians and their ratio
# with / without (target: 1.05 or below), and the median of the rounds' own ratios. The site
# is served from a thread of its own, as a shop's server is another machine: on the view's
# main loop, every moment the program spends there would also hold up the page's answers.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rounds=${2:-21}
case $build in /*) ;; *) build=$root/$build ;; esac
cmake --build "$build" --target response_capture_bench >/dev/null

xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$build/app/response_capture_bench" "$rounds"
