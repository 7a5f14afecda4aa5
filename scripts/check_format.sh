#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of it with the
# tree's .clang-format; prints the differences. Fix with: clang-format -i <file>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
find base settings capture app tests tools \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run -Werror
echo "Format: every C++ file is as clang-format makes it."
