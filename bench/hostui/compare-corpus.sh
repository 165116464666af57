#!/usr/bin/env bash
# Draws every page of every drawing of a folder (default: the shared corpus)
# with `jotlet render` and with LibreOffice Draw (`soffice --convert-to pdf`,
# then pdftoppm), compares each pair with the coarse measure of
# tests/common/CoarseImage.h and lists them, largest difference first. The
# three worst pairs are put side by side (ours left, LibreOffice right) in
# OUT.png.
#
# Usage: bench/hostui/compare-corpus.sh [BUILD_DIR] [CORPUS_DIR] [OUT.png]
# Needs: soffice (libreoffice-draw-nogui), pdftoppm (poppler-utils), montage
# (imagemagick); none of them is needed by the build or the tests.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
corpus=${2:-../shared/corpus/vsdx}
out=${3:-bench/hostui/corpus-worst.png}
for tool in soffice pdftoppm montage; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpi=48
results="$work/results.txt"
: >"$results"
for f in "$corpus"/*.vsdx; do
  name=$(basename "$f" .vsdx)
  timeout 300 soffice --headless -env:UserInstallation="file://$work/lo-profile" \
    --convert-to pdf --outdir "$work" "$f" >/dev/null 2>&1 || true
  if [ ! -f "$work/$name.pdf" ]; then
    echo "$name: LibreOffice drew nothing" >&2
    continue
  fi
  pdftoppm -r "$dpi" -png "$work/$name.pdf" "$work/$name-peer"
  page=1
  for peer in $(ls "$work/$name"-peer-*.png 2>/dev/null | sort -V); do
    ours="$work/$name-ours-$page.png"
    if QT_QPA_PLATFORM=offscreen "$build/bin/jotlet" render "$f" --page "$page" --out "$ours" \
        --dpi "$dpi" >/dev/null 2>&1; then
      echo "$("$build/bench/compare-pictures" "$ours" "$peer") $name $page $ours $peer" >>"$results"
    else
      echo "$name page $page: jotlet render failed" >&2
    fi
    page=$((page + 1))
  done
done
echo "difference  ink-box  ink  colour  drawing page"
sort -rn "$results" | awk '{printf "%10.3f %8.3f %4.2f %7.2f  %s %s\n", $1, $2, $3, $4, $5, $6}'
pairs=()
while read -r _ _ _ _ name page ours peer; do
  pairs+=(-label "$name p$page (ours)" "$ours" -label "LibreOffice" "$peer")
done < <(sort -rn "$results" | head -3)
if [ ${#pairs[@]} -gt 0 ]; then
  montage "${pairs[@]}" -tile 2x -geometry '400x400>+6+6' -pointsize 12 -background '#dddddd' "$out"
  echo "side by side: $out"
fi
