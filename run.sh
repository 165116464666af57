#!/usr/bin/env bash
# Installs what is missing, builds, and runs Jotlet on the bundled sample drawing.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh build
sample=samples/sample.vsdx
echo "Notes in $sample:"
build/bin/jotlet list "$sample"
