#!/usr/bin/env bash
# Checks that C++ sources and headers are formatted as .clang-format says
# (clang-format --dry-run -Werror), naming each place that is not.
# Usage: scripts/check-format.sh [file ...]   (default: every tracked .cpp and .h)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
if [ $# -gt 0 ]; then
    printf '%s\0' "$@"
else
    git ls-files -z -- '*.cpp' '*.h'
fi | xargs -0 -r -n 40 -P "$(nproc)" clang-format --dry-run -Werror
