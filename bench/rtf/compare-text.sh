#!/usr/bin/env bash
# RTF to plain text as whole programs, side by side in one run: `jotlet text`
# against `unrtf --text` and `catdoc`, on
#   largest  the largest RTF file of tests/data/rtf
#   note     a generated 5 MB note (formatting, lists and pictures)
#   tiny     a 20-byte document: the programs' start-up
# Each figure is the median wall time of the rounds, in milliseconds; the
# ratios are the medians of the peer's time over ours, round by round. unrtf and catdoc are installed from
# Debian when missing (this script's own need; the build does not use them).
# Usage: bench/rtf/compare-text.sh [build-dir (build)] [rounds (11)]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
rounds=${2:-11}
for tool in unrtf catdoc; do
  if ! command -v "$tool" >/dev/null; then
    sudo=; [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get install -y "$tool" >/dev/null
  fi
done
cmake --build "$build" --target jotlet make-rtf-note >/dev/null

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/bench/make-rtf-note" "$tmp/note5mb.rtf" $((5 * 1024 * 1024))
largest=$(find "$PWD/tests/data/rtf" -name '*.rtf' -printf '%s %p\n' | sort -n | tail -1 | cut -d' ' -f2)
printf '{\\rtf1\\ansi hello}' >"$tmp/tiny.rtf"
jotlet=$(realpath "$build/bin/jotlet")
# unrtf writes the pictures it meets into the current folder.
cd "$tmp"

declare -A cmd=(
  [jotlet]="$jotlet text"
  [unrtf]="unrtf --text"
  [catdoc]="catdoc"
)

# Wall time of one run of tool $1 on file $2, in microseconds, into $took.
# The clock is the shell's own: starting a program to read it would cost
# more than the smaller runs themselves.
run_us() {
  local start=${EPOCHREALTIME/[.,]/}
  ${cmd[$1]} "$2" >/dev/null 2>&1 || true
  local end=${EPOCHREALTIME/[.,]/}
  took=$((end - start))
}

# The median of the numbers on standard input.
median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

printf '%-8s %10s %10s %10s %10s %10s\n' input jotlet unrtf catdoc unrtf/us catdoc/us
for set in largest note tiny; do
  case $set in
    largest) file=$largest ;;
    note) file=$tmp/note5mb.rtf ;;
    tiny) file=$tmp/tiny.rtf ;;
  esac
  for tool in jotlet unrtf catdoc; do
    run_us "$tool" "$file"  # warm the page cache
  done
  # The programs run in turn, round after round, and each ratio is taken
  # within its round, so that the machine's drift does not move it.
  : >"$tmp/us" >"$tmp/unrtf" >"$tmp/catdoc" >"$tmp/unrtf-ratio" >"$tmp/catdoc-ratio"
  for ((r = 0; r < rounds; r++)); do
    run_us jotlet "$file"
    us=$took
    run_us unrtf "$file"
    unrtf=$took
    run_us catdoc "$file"
    catdoc=$took
    echo "$us" >>"$tmp/us"
    echo "$unrtf" >>"$tmp/unrtf"
    echo "$catdoc" >>"$tmp/catdoc"
    echo "$unrtf / $us" | bc -l >>"$tmp/unrtf-ratio"
    echo "$catdoc / $us" | bc -l >>"$tmp/catdoc-ratio"
  done
  printf '%-8s %8.2fms %8.2fms %8.2fms %9.1fx %9.1fx\n' "$set" \
    "$(median <"$tmp/us" | awk '{ print $1 / 1e3 }')" \
    "$(median <"$tmp/unrtf" | awk '{ print $1 / 1e3 }')" \
    "$(median <"$tmp/catdoc" | awk '{ print $1 / 1e3 }')" \
    "$(median <"$tmp/unrtf-ratio")" "$(median <"$tmp/catdoc-ratio")"
done
echo "largest: $largest"
