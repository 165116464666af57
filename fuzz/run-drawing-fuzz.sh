#!/usr/bin/env bash
# Builds the drawing's fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz and runs them, at most three at
# a time, seeded with the corpus drawings (CORPUS/vsdx, by default
# ../shared/corpus beside the checkout, when it is there) and tests/data/vsdx:
# each drawing whole, and its page, master and theme XML in the form
# fuzz/host/FuzzInput.h reads. The cell formula target is seeded with the
# formulas and values of those drawings' cells, the shape content target with
# their pages' XML.
# Each target writes its log and final stats to build-fuzz/fuzz-work/<target>.log
# and any crash input to fuzz-work/artifacts.
# Usage: fuzz/run-drawing-fuzz.sh [seconds per target (600)] [targets...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_drawing_read fuzz_drawing_save fuzz_render_page fuzz_cell_formula fuzz_shape_content)
build=build-fuzz
corpus=${CORPUS:-../shared/corpus}

scripts/install-deps.sh clang python3 >/dev/null
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DJOTLET_FUZZ=ON -DJOTLET_SANITIZE=ON >/dev/null
cmake --build "$build" -j8 --target "${targets[@]}"

work="$build/fuzz-work"
mkdir -p "$work/seeds-drawing" "$work/seeds-formula" "$work/seeds-page" "$work/artifacts"
python3 - "$work" tests/data/vsdx "$corpus/vsdx" <<'PY'
import os, re, sys, zipfile
work, folders = sys.argv[1], sys.argv[2:]
parts = ["visio/pages/page1.xml", "visio/masters/master1.xml", "visio/theme/theme1.xml"]
formulas = set()
for folder in folders:
    if not os.path.isdir(folder):
        continue
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".vsdx"):
            continue
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            whole = f.read()
        open(os.path.join(work, "seeds-drawing", name), "wb").write(whole)
        try:
            z = zipfile.ZipFile(path)
        except zipfile.BadZipFile:
            continue
        names = set(z.namelist())
        pieces = [z.read(p) if p in names else b"" for p in parts]
        open(os.path.join(work, "seeds-drawing", name + ".xml"), "wb").write(b"\0".join(pieces))
        for p in sorted(names):
            if p.endswith(".xml") and "/pages/page" in p:
                page = os.path.join(work, "seeds-page", name + "." + os.path.basename(p))
                open(page, "wb").write(z.read(p))
        for p in names:
            if p.endswith(".xml") and "/pages/page" in p or "/masters/master" in p:
                for m in re.finditer(rb"\b[VF]='([^']{1,200})'", z.read(p)):
                    formulas.add(m.group(1).replace(b"&quot;", b'"').replace(b"&amp;", b"&"))
for i, f in enumerate(sorted(formulas)[:2000]):
    open(os.path.join(work, "seeds-formula", "%04d" % i), "wb").write(f)
PY

run() {
  local target=$1 corpusdir="$work/corpus-$1" seeds="$work/seeds-drawing" max=1048576 leaks=1
  mkdir -p "$corpusdir"
  [ "$target" = fuzz_cell_formula ] && { seeds="$work/seeds-formula"; max=4096; }
  [ "$target" = fuzz_shape_content ] && seeds="$work/seeds-page"
  # Qt's application object and font caches live until exit: no leak check there.
  [ "$target" = fuzz_render_page ] && leaks=0
  ASAN_OPTIONS=detect_leaks=$leaks QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="*=false" \
    TMPDIR="$work" "$build/fuzz/$target" "$corpusdir" "$seeds" \
      -max_len=$max -timeout=30 -rss_limit_mb=4096 \
      -max_total_time="$seconds" -artifact_prefix="$work/artifacts/$target-" \
      -print_final_stats=1 >"$work/$target.log" 2>&1 || true
  echo "== $target"
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::number_of_executed_units|^stat::peak_rss|ERROR|SUMMARY' \
    "$work/$target.log" || true
}

echo "fuzzing for ${seconds}s per target, at most three at once"
running=0
for target in "${targets[@]}"; do
  run "$target" &
  running=$((running + 1))
  if [ "$running" -eq 3 ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait
ls -l "$work/artifacts"
