#!/usr/bin/env bash
# RTF to plain text as whole programs, side by side in one run: rtf2text (our
# RtfToPlainText) against `unrtf --text` and `catdoc`, on the same files:
#   corpus  every RTF file of tests/data/rtf, one process per file, the way a
#           command line tool is used (mostly process start-up: most files are
#           a few KB)
#   large   the corpus files of 100 KB and more, one process per file
#   note    the generated 5 MB note (formatting and pictures), one process
# Each figure is the best of several rounds; ratios are peer time / ours.
# Usage: bench/rtf/compare-text.sh [build-dir (build)] [rounds (5)]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
rounds=${2:-5}
for tool in unrtf catdoc; do
  command -v "$tool" >/dev/null || { echo "compare-text: $tool is not installed" >&2; exit 1; }
done
cmake --build "$build" --target rtf2text make-rtf-note >/dev/null

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/bench/make-rtf-note" "$tmp/note5mb.rtf" $((5 * 1024 * 1024))
mapfile -t corpus < <(find "$PWD/tests/data/rtf" -name '*.rtf' -size +0 | sort)
mapfile -t large < <(find "$PWD/tests/data/rtf" -name '*.rtf' -size +100k | sort)
ours=$(realpath "$build/bench/rtf2text")
# unrtf writes the pictures it meets into the current folder: run in the
# scratch folder.
cd "$tmp"

declare -A cmd=(
  [rtf2text]="$ours"
  [unrtf]="unrtf --text"
  [catdoc]="catdoc"
)

# Best wall time in milliseconds of running tool $1 once on each file after $2.
best_ms() {
  local tool=$1; shift
  local best=
  for ((r = 0; r < rounds; r++)); do
    local start end
    start=$(date +%s%N)
    for f in "$@"; do
      ${cmd[$tool]} "$f" >/dev/null 2>&1 || true
    done
    end=$(date +%s%N)
    local ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

printf '%-8s %8s %10s %10s %10s %10s %10s\n' set files rtf2text unrtf catdoc "unrtf/us" "catdoc/us"
for set in corpus large note; do
  case $set in
    corpus) files=("${corpus[@]}") ;;
    large) files=("${large[@]}") ;;
    note) files=("$tmp/note5mb.rtf") ;;
  esac
  us=$(best_ms rtf2text "${files[@]}")
  unrtf=$(best_ms unrtf "${files[@]}")
  catdoc=$(best_ms catdoc "${files[@]}")
  div=$(( us > 0 ? us : 1 ))
  printf '%-8s %8d %8dms %8dms %8dms %9.1fx %9.1fx\n' "$set" "${#files[@]}" "$us" "$unrtf" "$catdoc" \
    "$(echo "$unrtf / $div" | bc -l)" "$(echo "$catdoc / $div" | bc -l)"
done
