#!/usr/bin/env bash
# RTF to plain text as whole programs, side by side in one run: `jotlet text`
# against `unrtf --text` and `catdoc`, on
#   largest  the largest RTF file of tests/data/rtf
#   note     a generated 5 MB note (formatting, lists and pictures)
#   tiny     a 20-byte document: the programs' start-up
# Each figure is the median wall time of the rounds, in milliseconds; the
# ratios are the peer's time over ours. unrtf and catdoc are installed from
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

# Median wall time in milliseconds (two decimals) of tool $1 on file $2.
median_ms() {
  local tool=$1 file=$2 times=()
  ${cmd[$tool]} "$file" >/dev/null 2>&1 || true  # warm the page cache
  for ((r = 0; r < rounds; r++)); do
    local start end
    start=$(date +%s%N)
    ${cmd[$tool]} "$file" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p" |
    awk '{ printf "%.2f", $1 / 1e6 }'
}

printf '%-8s %10s %10s %10s %10s %10s\n' input jotlet unrtf catdoc unrtf/us catdoc/us
for set in largest note tiny; do
  case $set in
    largest) file=$largest ;;
    note) file=$tmp/note5mb.rtf ;;
    tiny) file=$tmp/tiny.rtf ;;
  esac
  us=$(median_ms jotlet "$file")
  unrtf=$(median_ms unrtf "$file")
  catdoc=$(median_ms catdoc "$file")
  printf '%-8s %8sms %8sms %8sms %9.1fx %9.1fx\n' "$set" "$us" "$unrtf" "$catdoc" \
    "$(echo "$unrtf / $us" | bc -l)" "$(echo "$catdoc / $us" | bc -l)"
done
echo "largest: $largest"
