#!/usr/bin/env bash
# Times whole programs side by side, in one run, on the same files:
#   jotlet list FILE          (this project)
#   vsd2text FILE             (libvisio's text dump, libvisio-tools)
#   unzip -p FILE >/dev/null  (the floor: inflating every entry, nothing more)
# on the corpus drawings and on a generated large drawing (20,000 shapes on 4
# pages, three notes of about 2 KB each). Prints the median of N runs and the
# ratios the goals are stated in.
#
# Usage: bench/host/compare-cli.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-5}
jotlet="$build/bin/jotlet"
maker="$build/bench/make-large-drawing"
# The peers, for this benchmark only (not needed by the build or the tests).
scripts/install-deps.sh libvisio-tools unzip python3 time
for tool in vsd2text unzip python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
[ -x "$jotlet" ] && [ -x "$maker" ] || { echo "build first: scripts/build.sh $build" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
large="$work/large.vsdx"
"$maker" "$large" 20000 4 2048

# Median wall time in milliseconds of running "$@" $runs times, output discarded.
median_ms() {
  local times=()
  for ((i = 0; i < runs; i++)); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    t1=$(date +%s%N)
    times+=($(( (t1 - t0) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

unzip_floor() { unzip -p "$1" >/dev/null; }

printf '%-48s %10s %10s %10s %9s %9s\n' file "jotlet" "vsd2text" "unzip -p" "vs2t/jot" "jot/unzip"
total_j=0; total_v=0; total_u=0
report() {
  local name=$1 file=$2
  local j v u
  j=$(median_ms "$jotlet" list "$file")
  v=$(median_ms vsd2text "$file")
  u=$(median_ms unzip_floor "$file")
  total_j=$((total_j + j)); total_v=$((total_v + v)); total_u=$((total_u + u))
  python3 - "$name" "$j" "$v" "$u" <<'PY'
import sys
name, j, v, u = sys.argv[1], *map(int, sys.argv[2:])
ratio = lambda a, b: f"{a / b:.2f}" if b else "-"
print(f"{name:<48} {j:>8}ms {v:>8}ms {u:>8}ms {ratio(v, j):>9} {ratio(j, u):>9}")
PY
}
report "generated: 20000 shapes, 3 x 2 KB notes" "$large"
for f in tests/data/vsdx/*.vsdx; do
  report "$(basename "$f")" "$f"
done
# Peak memory of jotlet list on the large drawing against the XML it holds.
xml_bytes=$(unzip -p "$large" | wc -c)
peak_kb=$(/usr/bin/time -f %M "$jotlet" list "$large" 2>&1 >/dev/null | tail -1)
python3 - "$peak_kb" "$xml_bytes" <<'PY'
import sys
peak, xml = int(sys.argv[1]) * 1024, int(sys.argv[2])
print(f"peak memory of jotlet list on the generated drawing: {peak / 2**20:.0f} MiB "
      f"for {xml / 1e6:.1f} MB of XML: {peak / xml:.2f}x")
PY
echo "(medians of $runs runs; vs2t/jot: how many times faster jotlet list is than vsd2text;"
echo " jot/unzip: jotlet list time over the unzip floor)"
