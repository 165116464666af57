#!/usr/bin/env bash
# Builds the RTF reader's fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz and runs each, seeded with the RTF
# files of tests/data/rtf.
# Both targets run at the same time; each writes its log and final stats to
# build-fuzz/fuzz-work/<target>.log and any crash input to fuzz-work/artifacts.
# Usage: fuzz/run-rtf-fuzz.sh [seconds per target (600)]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DJOTLET_FUZZ=ON -DJOTLET_SANITIZE=ON >/dev/null
cmake --build "$build" --target fuzz_rtf_text fuzz_rtf_document

work="$build/fuzz-work"
mkdir -p "$work/seeds" "$work/artifacts"
find tests/data/rtf -name '*.rtf' -exec cp -f {} "$work/seeds/" \;

run() {
  local target=$1 corpus="$work/corpus-$1" leaks=1
  mkdir -p "$corpus"
  # Qt's application object and font caches live until exit: no leak check there.
  [ "$target" = fuzz_rtf_document ] && leaks=0
  ASAN_OPTIONS=detect_leaks=$leaks QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="*=false" \
    "$build/fuzz/$target" "$corpus" "$work/seeds" \
      -dict=fuzz/rtf/rtf.dict -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
      -max_total_time="$seconds" -artifact_prefix="$work/artifacts/$target-" \
      -print_final_stats=1 >"$work/$target.log" 2>&1 || true
  echo "== $target"
  # libFuzzer separates the run count from its word with a tab.
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::number_of_executed_units|^stat::peak_rss|ERROR|SUMMARY' \
    "$work/$target.log" || true
}

echo "fuzzing for ${seconds}s per target"
run fuzz_rtf_text &
run fuzz_rtf_document &
wait
ls -l "$work/artifacts"
