#!/usr/bin/env bash
# Starts several `jotlet set` writers on one drawing at once, round after
# round, each writing the note of a shape of its own, and checks after each
# round:
#   - every writer finished (none gave up on the lock within its wait; a
#     writer told to remove the lock file of a live holder is counted apart);
#   - the drawing opens, lists all its shapes, and holds every note of the
#     round (a writer that read before another wrote would lose that note);
#   - no lock file and no temporary file is left beside it.
# With a WAIT of 0 the writers that lose the race give up at once: they must
# be told who holds the drawing, never to remove the lock file of a live
# holder, and only their notes are missing.
# Prints the counts; exits 1 when a note was lost, a file damaged, a writer
# failed (with a WAIT) or was told to remove a live lock file, or something
# was left behind.
#
# With LINKED set to 1 the drawing has a second name (a hard link beside it),
# so every save writes it in place: both names must stay one file (a split
# counts as damage).
#
# Usage: bench/lose/concurrent-writers.sh [BUILD_DIR] [ROUNDS] [WRITERS] [WAIT] [LINKED]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
rounds=${2:-20}
writers=${3:-6}
wait_s=${4:-60}
linked=${5:-0}
jotlet="$build/bin/jotlet"
maker="$build/bench/make-large-drawing"
for tool in "$jotlet" "$maker"; do
  [ -x "$tool" ] || { echo "build first: scripts/build.sh $build ($tool is missing)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
drawing="$work/drawing.vsdx"
link="$work/drawing-link.vsdx"
generate() {
  "$maker" "$drawing" 2000 2 512
  [ "$linked" -eq 0 ] || ln -f "$drawing" "$link"
}
generate
shapes=$("$jotlet" list "$drawing" | wc -l)

failed=0 told_to_remove=0 lost=0 damaged=0 left=0
for ((round = 1; round <= rounds; round++)); do
  pids=()
  for ((w = 1; w <= writers; w++)); do
    "$jotlet" set "$drawing" "$w" 1 --page 1 --text "round $round by $w" --wait "$wait_s" \
      2>"$work/err.$w" &
    pids+=($!)
  done
  for ((w = 1; w <= writers; w++)); do
    if ! wait "${pids[$((w - 1))]}"; then
      failed=$((failed + 1))
      grep -q "remove" "$work/err.$w" && told_to_remove=$((told_to_remove + 1))
      [ "$wait_s" -eq 0 ] || echo "round $round, writer $w: $(cat "$work/err.$w")" >&2
    fi
  done
  if ! count=$("$jotlet" list "$drawing" 2>/dev/null | wc -l) || [ "$count" -ne "$shapes" ]; then
    echo "round $round: the drawing lists $count shapes, not $shapes" >&2
    damaged=$((damaged + 1))
    generate
    continue
  fi
  if [ "$linked" -ne 0 ] && [ "$(stat -c %i "$drawing")" != "$(stat -c %i "$link")" ]; then
    echo "round $round: the drawing's two names are two files" >&2
    damaged=$((damaged + 1))
    generate
    continue
  fi
  for ((w = 1; w <= writers; w++)); do
    got=$("$jotlet" get "$drawing" "$w" 1 --page 1 2>/dev/null || true)
    if [ "$got" != "round $round by $w" ] && ! grep -q . "$work/err.$w"; then
      echo "round $round: note $w holds '$got'" >&2
      lost=$((lost + 1))
    fi
  done
  here=$(find "$work" -maxdepth 1 \( -name '.~lock.*#' -o -name '.jotlet-*' \) | wc -l)
  left=$((left + here))
  rm -f "$work"/.jotlet-* "$work"/.~lock.* 2>/dev/null || true
done

echo "rounds: $rounds of $writers writers at once, each waiting up to $wait_s s for the lock$([ "$linked" -eq 0 ] || echo ", on a hard-linked drawing (saved in place)")"
echo "writers that failed: $failed (told to remove the lock file of a live holder: $told_to_remove)"
echo "damaged files: $damaged; notes lost: $lost; lock or temporary files left behind: $left"
{ [ "$failed" -eq 0 ] || [ "$wait_s" -eq 0 ]; } && [ "$told_to_remove" -eq 0 ] && [ "$lost" -eq 0 ] && [ "$damaged" -eq 0 ] && [ "$left" -eq 0 ]
