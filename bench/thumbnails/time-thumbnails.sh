#!/usr/bin/env bash
# Times the file managers' thumbnail, whole program, as jotlet.thumbnailer
# runs it (jotlet render FILE --out OUT.png --size N) with no display, on
# generated drawings of three sizes. Prints for each the median wall time and
# the median peak memory of RUNS runs (/usr/bin/time).
#
# Usage: bench/thumbnails/time-thumbnails.sh [BUILD_DIR] [RUNS] [SIZE] [SHAPES ...]
#   defaults: build 3 256 5000 10000 20000 (4 pages, notes of about 2 KB)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-3}
size=${3:-256}
shift $(($# < 3 ? $# : 3))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(5000 10000 20000)
jotlet="$build/bin/jotlet"
maker="$build/bench/make-large-drawing"
[ -x "$jotlet" ] && [ -x "$maker" ] || { echo "build first: scripts/build.sh $build" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

printf '%-8s %10s %12s\n' shapes "wall s" "peak MiB"
for shapes in "${counts[@]}"; do
  drawing="$work/large-$shapes.vsdx"
  "$maker" "$drawing" "$shapes" 4 2048 >/dev/null
  : >"$work/times"
  for ((i = 0; i < runs; i++)); do
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/time -f '%e %M' -a \
      -o "$work/times" "$jotlet" render "$drawing" --out "$work/thumb.png" --size "$size"
  done
  wall=$(cut -d' ' -f1 "$work/times" | median)
  peak=$(cut -d' ' -f2 "$work/times" | median)
  awk -v n="$shapes" -v w="$wall" -v p="$peak" 'BEGIN {printf "%-8s %10s %12.0f\n", n, w, p / 1024}'
done
