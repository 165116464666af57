#!/usr/bin/env bash
# Builds the RTF reader's fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz and runs each, seeded with the RTF
# files of tests/data/rtf.
# The "small" mode (the default) keeps inputs within 64 KB; the "large" mode
# lets them grow to 4 MB at once (no gradual growth of the length) and adds
# generated notes of many fonts and of a long table to the seeds, for faults
# and slow steps that only large notes reach. Those notes are made here, not
# kept among the test data, whose replays run every seed.
# Both targets run at the same time; each writes its log and final stats to
# build-fuzz/fuzz-work/<target>.log and any crash input to fuzz-work/artifacts.
# Usage: fuzz/run-rtf-fuzz.sh [seconds per target (600)] [small|large]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
mode=${2:-small}
build=build-fuzz
case $mode in
  small) lengths=(-max_len=65536) ;;
  large) lengths=(-max_len=4194304 -len_control=0) ;;
  *) echo "unknown mode $mode (small or large)" >&2; exit 2 ;;
esac

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DJOTLET_FUZZ=ON -DJOTLET_SANITIZE=ON >/dev/null
targets=(fuzz_rtf_text fuzz_rtf_document)
[ "$mode" = large ] && targets+=(make-rtf-note)
cmake --build "$build" --target "${targets[@]}"

work="$build/fuzz-work"
mkdir -p "$work/seeds" "$work/artifacts"
find tests/data/rtf -name '*.rtf' -exec cp -f {} "$work/seeds/" \;
if [ "$mode" = large ]; then
  "$build/bench/make-rtf-note" "$work/seeds/generated-fonts.rtf" fonts 20000
  "$build/bench/make-rtf-note" "$work/seeds/generated-rows.rtf" rows 20000
  "$build/bench/make-rtf-note" "$work/seeds/generated-note.rtf" $((2 * 1024 * 1024))
else
  rm -f "$work"/seeds/generated-*.rtf
fi

run() {
  local target=$1 corpus="$work/corpus-$1" leaks=1
  mkdir -p "$corpus"
  # Qt's application object and font caches live until exit: no leak check there.
  [ "$target" = fuzz_rtf_document ] && leaks=0
  ASAN_OPTIONS=detect_leaks=$leaks QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="*=false" \
    "$build/fuzz/$target" "$corpus" "$work/seeds" \
      -dict=fuzz/rtf/rtf.dict "${lengths[@]}" -timeout=10 -rss_limit_mb=4096 \
      -max_total_time="$seconds" -artifact_prefix="$work/artifacts/$target-" \
      -print_final_stats=1 >"$work/$target.log" 2>&1 || true
  echo "== $target"
  # libFuzzer separates the run count from its word with a tab.
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::number_of_executed_units|^stat::peak_rss|ERROR|SUMMARY' \
    "$work/$target.log" || true
}

echo "fuzzing for ${seconds}s per target, $mode inputs"
run fuzz_rtf_text &
run fuzz_rtf_document &
wait
ls -l "$work/artifacts"
