#!/usr/bin/env bash
# Builds the RTF writer's fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz and runs it, seeded with the RTF
# files of tests/data. The log goes to build-fuzz/fuzz-work/fuzz_rtf_writer.log,
# crash inputs to build-fuzz/fuzz-work/artifacts.
# Usage: fuzz/editor/run-writer-fuzz.sh [seconds (600)]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DJOTLET_FUZZ=ON -DJOTLET_SANITIZE=ON >/dev/null
cmake --build "$build" --target fuzz_rtf_writer
work="$build/fuzz-work"
mkdir -p "$work/writer-seeds" "$work/artifacts" "$work/corpus-fuzz_rtf_writer"
find tests/data -name '*.rtf' -exec cp -f {} "$work/writer-seeds/" \;
ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="*=false" \
  "$build/fuzz/fuzz_rtf_writer" "$work/corpus-fuzz_rtf_writer" "$work/writer-seeds" \
    -dict=fuzz/rtf/rtf.dict -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
    -max_total_time="$seconds" -artifact_prefix="$work/artifacts/fuzz_rtf_writer-" \
    -print_final_stats=1 >"$work/fuzz_rtf_writer.log" 2>&1 || true
# libFuzzer separates the run count from its word with a tab.
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|ERROR|SUMMARY|stat::' "$work/fuzz_rtf_writer.log" || true
