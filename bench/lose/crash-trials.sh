#!/usr/bin/env bash
# Kills writers of the generated large drawing (20,000 shapes on 4 pages,
# three notes of about 2 KB each, 27 MB) with SIGKILL, alternating `jotlet
# set` and the host's note edit and save (host-save-trial). Every other pair
# of trials kills at a random moment of the whole read-change-write; the
# others wait for the save's temporary file to appear and kill at a random
# moment of the write that follows. After each kill it checks:
#   - the drawing still opens, lists all its shapes, and the note no trial
#     writes is unchanged;
#   - the note being written holds the old text or the new one, nothing else;
#   - once a later save finished, no temporary file of a killed save and no
#     lock file of a killed writer is left (reading the drawing leaves them;
#     the next save that finishes removes them);
# and at the end every note a trial wrote holds the last text that reached
# the disk, and one more save leaves nothing beside the drawing. Prints the
# counts; exits 1 when a file was damaged, a note lost or something left
# behind.
#
# With LINKED set to 1 the drawing has a second name (a hard link beside it),
# so every save writes it in place after a safe copy: then both names must
# stay one file (a split counts as damage) and a kill during the write must
# leave the old drawing readable through its safe copy.
#
# Usage: bench/lose/crash-trials.sh [BUILD_DIR] [TRIALS] [SEED] [LINKED]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
trials=${2:-200}
RANDOM=${3:-1}
linked=${4:-0}
jotlet="$build/bin/jotlet"
maker="$build/bench/make-large-drawing"
hostsave="$build/bench/host-save-trial"
for tool in "$jotlet" "$maker" "$hostsave"; do
  [ -x "$tool" ] || { echo "build first: scripts/build.sh $build ($tool is missing)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
drawing="$work/large.vsdx"
link="$work/large-link.vsdx"
# generate: makes the drawing (and its second name when LINKED).
generate() {
  "$maker" "$drawing" 20000 4 2048
  [ "$linked" -eq 0 ] || ln -f "$drawing" "$link"
}
# split: whether the two names of a LINKED drawing are no longer one file.
split() {
  [ "$linked" -ne 0 ] && [ "$(stat -c %i "$drawing")" != "$(stat -c %i "$link")" ]
}
generate
shapes=$("$jotlet" list "$drawing" | wc -l)
control=$("$jotlet" get "$drawing" 5000 2 --page 3)

temps() { find "$work" -maxdepth 1 -name '.jotlet-*' -o -maxdepth 1 -name '.*.saving-*' | wc -l; }
# Waits (up to 60 s) for the temporary file of a save to appear: one more
# than the COUNT there were when it started (those of killed saves stay until
# a save finishes).
await_temp() {
  for ((i = 0; i < 12000; i++)); do
    [ "$(temps)" -gt "$2" ] && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.005
  done
  return 1
}
locks() { find "$work" -maxdepth 1 -name '.~lock.*#' | wc -l; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# writer KIND PAGE SHAPE TEXT: runs one writer in the background.
writer() {
  if [ "$1" = set ]; then
    "$jotlet" set "$drawing" "$3" 1 --page "$2" --text "$4" --wait 30 &
  else
    "$hostsave" "$drawing" "$2" "$3" "$4" &
  fi
}

# How long each writer takes here, and how long its write, to spread the
# kills over the whole run or over the write.
declare -A took wrote
for kind in set host; do
  t0=$(now_ms)
  writer "$kind" 4 4999 "timing"
  pid=$!
  await_temp "$pid" 0 || true
  t1=$(now_ms)
  wait "$pid"
  took[$kind]=$(( $(now_ms) - t0 ))
  wrote[$kind]=$(( $(now_ms) - t1 ))
done
declare -A committed=([4:4999]="timing")

kept=0 overwritten=0 damaged=0 left=0 left_before=0 left_after=0 stale_locks=0 locks_after=0 old=0 new=0 finished=0
for ((trial = 1; trial <= trials; trial++)); do
  kind=$([ $((trial % 2)) -eq 1 ] && echo set || echo host)
  page=$(( (trial % 4) + 1 ))
  shape=$(( (trial % 50) + 1 ))
  key="$page:$shape"
  before=$("$jotlet" get "$drawing" "$shape" 1 --page "$page")
  text="trial $trial by $kind"
  during_write=$(( (trial / 2) % 2 ))
  if [ "$during_write" -eq 1 ]; then
    window=$(( wrote[$kind] * 11 / 10 ))
  else
    window=$(( took[$kind] * 11 / 10 ))
  fi
  delay=$(( (RANDOM * 32768 + RANDOM) % (window + 1) ))
  there=$(temps)
  writer "$kind" "$page" "$shape" "$text"
  pid=$!
  [ "$during_write" -eq 0 ] || await_temp "$pid" "$there" || true
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  killed=0
  if kill -9 "$pid" 2>/dev/null; then
    killed=1
    wait "$pid" 2>/dev/null || true
  else
    if wait "$pid"; then
      finished=$((finished + 1))
      # A save that finished removed what killed ones left.
      left=$(( left + $(temps) ))
      stale_locks=$(( stale_locks + $(locks) ))
    else
      echo "trial $trial: the $kind writer failed" >&2; damaged=$((damaged + 1))
    fi
  fi
  n=$(temps); [ "$n" -le "$left_before" ] || left_before=$n
  # A kill during a write in place leaves the safe copy of the drawing; when
  # the drawing differs from it, the write over it had begun.
  for safe in "$work"/.jotlet-*-safe-*; do
    [ "$killed" -eq 1 ] && [ -f "$safe" ] || continue
    kept=$((kept + 1))
    cmp -s "$safe" "$drawing" || overwritten=$((overwritten + 1))
    break
  done
  # The next open: the drawing must read whole.
  problem=""
  if ! after=$("$jotlet" get "$drawing" "$shape" 1 --page "$page" 2>"$work/err"); then
    problem="does not open: $(cat "$work/err")"
  elif [ "$after" = "$text" ]; then
    new=$((new + 1)); committed[$key]=$text
  elif [ "$after" = "$before" ]; then
    old=$((old + 1))
  else
    problem="note $key holds neither the old nor the new text"
  fi
  if [ -z "$problem" ]; then
    count=$("$jotlet" list "$drawing" | wc -l)
    [ "$count" -eq "$shapes" ] || problem="lists $count shapes, not $shapes"
    [ "$("$jotlet" get "$drawing" 5000 2 --page 3)" = "$control" ] || problem="the control note changed"
    ! split || problem="the drawing's two names are two files now"
  fi
  if [ -n "$problem" ]; then
    echo "trial $trial ($kind, killed $delay ms after $([ "$during_write" -eq 1 ] && echo "the write began" || echo "its start")): $problem" >&2
    damaged=$((damaged + 1))
    cp "$drawing" "$work/../crash-trial-$trial.vsdx" 2>/dev/null || true
    generate
    committed=()
  fi
  n=$(temps); [ "$n" -le "$left_after" ] || left_after=$n
  n=$(locks); [ "$n" -le "$locks_after" ] || locks_after=$n
done

# One more save, uninterrupted: it leaves nothing of the killed ones.
"$jotlet" set "$drawing" 4999 1 --page 4 --text "final" --wait 30
committed[4:4999]="final"
left=$(( left + $(temps) ))
stale_locks=$(( stale_locks + $(locks) ))

split && { echo "the drawing's two names are two files at the end" >&2; damaged=$((damaged + 1)); }
lost=0
for key in "${!committed[@]}"; do
  [ "$("$jotlet" get "$drawing" "${key#*:}" 1 --page "${key%%:*}")" = "${committed[$key]}" ] || {
    echo "note $key lost: expected '${committed[$key]}'" >&2; lost=$((lost + 1)); }
done

echo "trials: $trials$([ "$linked" -eq 0 ] || echo ", on a hard-linked drawing (saved in place)") (uninterrupted: jotlet set ${took[set]} ms, of which writing ${wrote[set]} ms;" \
  "host save ${took[host]} ms, of which writing ${wrote[host]} ms)"
echo "killed with the old note on disk: $old, with the new note: $new; finished before the kill: $finished"
[ "$linked" -eq 0 ] || echo "kills after which a safe copy was beside the drawing: $kept; of them with the drawing (partly) written over: $overwritten"
echo "damaged files: $damaged; saved notes lost at the end: $lost"
echo "most temporary files of killed saves beside the drawing before the next open: $left_before," \
  "after it: $left_after"
echo "most lock files of killed writers after the next open (taken over by the next writer): $locks_after"
echo "left behind once a later save finished: temporary files $left, lock files $stale_locks"
[ "$damaged" -eq 0 ] && [ "$lost" -eq 0 ] && [ "$left" -eq 0 ] && [ "$stale_locks" -eq 0 ]
