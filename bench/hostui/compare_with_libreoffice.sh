#!/usr/bin/env bash
# Times jotlet-host opening the synthetic 20,000-shape drawing to its first
# painted page, and `jotlet render` writing it as PDF, side by side with
# LibreOffice Draw converting the same file to PDF headless, in one run.
#
# Usage: bench/hostui/compare_with_libreoffice.sh [build-dir] [shapes]
# Needs: soffice (Debian's libreoffice-draw-nogui), xvfb-run or offscreen Qt.
set -euo pipefail
build=${1:-build}
shapes=${2:-20000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/hostui_bench" --make-drawing "$work/big.vsdx" "$shapes"

seconds() {  # runs a command, prints its wall time in seconds
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

host=$(QT_QPA_PLATFORM=offscreen seconds "$build/bin/jotlet-host" --exit-after-first-paint "$work/big.vsdx")
render=$(seconds "$build/bin/jotlet" render "$work/big.vsdx" --out "$work/ours.pdf")
if command -v soffice >/dev/null; then
    peer=$(seconds soffice --headless -env:UserInstallation="file://$work/lo-profile" \
        --convert-to pdf --outdir "$work" "$work/big.vsdx")
else
    peer=""
fi

printf 'shapes: %s\n' "$shapes"
printf 'jotlet-host, open to first painted page: %.2f s\n' "$host"
printf 'jotlet render to PDF:                    %.2f s\n' "$render"
if [ -n "$peer" ]; then
    printf 'LibreOffice Draw, convert to PDF:        %.2f s\n' "$peer"
    printf 'first paint / LibreOffice: %.4f (goal: under 0.2)\n' "$(echo "$host / $peer" | bc -l)"
    printf 'render PDF / LibreOffice:  %.4f\n' "$(echo "$render / $peer" | bc -l)"
else
    echo "soffice not found: no peer figure"
fi
