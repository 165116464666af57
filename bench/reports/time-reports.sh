#!/usr/bin/env bash
# Times jotlet export, whole program, on a generated drawing: the HTML report,
# the PDF handout and the Markdown report, each written to a file. Prints for
# each the median wall time and the median peak memory of RUNS runs
# (/usr/bin/time), and the size of what it wrote.
#
# Usage: bench/reports/time-reports.sh [BUILD_DIR] [RUNS] [SHAPES PAGES NOTE_BYTES] [FORMATS]
#   defaults: build 3 20000 4 2048 "html pdf md"
# The PDF handout of the default drawing takes about two minutes a run.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-3}
shapes=${3:-20000}
pages=${4:-4}
bytes=${5:-2048}
formats=${6:-html pdf md}
jotlet="$build/bin/jotlet"
maker="$build/bench/make-large-drawing"
[ -x "$jotlet" ] && [ -x "$maker" ] || { echo "build first: scripts/build.sh $build" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
drawing="$work/large.vsdx"
"$maker" "$drawing" "$shapes" "$pages" "$bytes" >/dev/null
echo "drawing: $shapes shapes on $pages pages, three notes of about $bytes bytes each"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

printf '%-6s %10s %12s %12s\n' format "wall s" "peak MiB" "output MB"
for format in $formats; do
  out="$work/report.$format"
  : >"$work/times"
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f '%e %M' -a -o "$work/times" \
      "$jotlet" export "$drawing" --format "$format" --output "$out" 2>/dev/null
  done
  wall=$(cut -d' ' -f1 "$work/times" | median)
  peak=$(cut -d' ' -f2 "$work/times" | median)
  size=$(stat -c %s "$out")
  awk -v f="$format" -v w="$wall" -v p="$peak" -v s="$size" \
    'BEGIN {printf "%-6s %10s %12.0f %12.1f\n", f, w, p / 1024, s / 1e6}'
done
