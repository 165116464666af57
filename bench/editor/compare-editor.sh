#!/usr/bin/env bash
# Runs the editor benchmarks in one process and prints, per input, our time
# against Qt's: the RTF writer against QTextDocument::toHtml, and
# RichTextBox::SetTextRTF against QTextEdit::setHtml of the same content.
# A ratio below 1 means ours is faster. Times are CPU times.
# Usage: bench/editor/compare-editor.sh [build-dir] [extra benchmark options]
set -euo pipefail
build=${1:-build}
shift || true
bin="$build/bench/bench_editor"
[ -x "$bin" ] || { echo "no $bin: build the bench_editor target first" >&2; exit 1; }
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$bin" --benchmark_format=csv \
  --benchmark_min_time=${MIN_TIME:-0.2} "$@" 2>/dev/null |
awk -F, '
  /^"/ {
    gsub(/"/, "", $1); split($1, part, "/"); kind = part[1]; name = substr($1, length(kind) + 2)
    t = $4; unit = $5
    if (unit == "ms") t *= 1000; else if (unit == "ns") t /= 1000
    time[kind, name] = t; if (!(name in seen)) { seen[name] = 1; order[++n] = name }
  }
  END {
    printf "%-60s %12s %12s %7s   %12s %12s %7s\n", "input", "write us", "toHtml us", "ratio",
           "setRTF us", "setHtml us", "ratio"
    for (i = 1; i <= n; ++i) {
      name = order[i]; w = time["Write", name]; h = time["ToHtml", name]
      line = sprintf("%-60s %12.1f %12.1f %7.2f", name, w, h, h > 0 ? w / h : 0)
      if (("SetTextRTF", name) in time) {
        s = time["SetTextRTF", name]; p = time["SetHtml", name]
        line = line sprintf("   %12.1f %12.1f %7.2f", s, p, p > 0 ? s / p : 0)
      }
      print line
      if (h > 0) { sum += log(w / h); ++m }
    }
    if (m > 0) printf "geometric mean of write/toHtml over %d inputs: %.2f\n", m, exp(sum / m)
  }'
