#!/usr/bin/env bash
# Configures and builds into a build folder.
# Usage: scripts/build.sh [build-dir] [extra cmake options ...]
# JOTLET_JOBS sets how many compilers run at once (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${JOTLET_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$dir" -j"${JOTLET_JOBS:-$(nproc)}"
