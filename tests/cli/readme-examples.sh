#!/usr/bin/env bash
# The README's command line section as a user reads it: every example runs on
# the sample drawing and succeeds, and every option a synopsis line shows is
# one the command's --help names.
# Usage: readme-examples.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export PATH="$build/bin:$PATH" QT_QPA_PLATFORM=offscreen

section=$(sed -n '/^### The command line/,/^## /p' "$src/README.md")
# The first block: the synopsis, one line a command (continuations indented).
block() { awk -v want="$1" '/^```sh/{n++; inside=1; next} /^```/{inside=0; next} inside && n==want'; }
synopsis=$(block 1 <<<"$section")
[ -n "$synopsis" ] || fail "no synopsis in the README"
command=""
while IFS= read -r line; do
    line=${line%%#*}
    if [[ "$line" =~ ^jotlet\ ([a-z]+) ]]; then
        command=${BASH_REMATCH[1]}
    fi
    help=$(jotlet "$command" --help) || fail "jotlet $command --help"
    for option in $(grep -oE -- '--[a-z][a-z-]+' <<<"$line"); do
        grep -qF -- "$option" <<<"$help" || fail "the README shows $option for $command: $line"
    done
done <<<"$synopsis"

# The second block: examples, run as they stand in a folder with the sample.
examples=$(block 2 <<<"$section")
[ -n "$examples" ] || fail "no examples in the README"
mkdir -p "$tmp/samples"
cp "$src/samples/sample.vsdx" "$tmp/samples/"
cd "$tmp"
count=0
while IFS= read -r line; do
    [ -n "$line" ] || continue
    out=$(bash -c "$line" 2>"$tmp/err") || { cat "$tmp/err" >&2; fail "$line"; }
    [ -n "$out" ] || [ "$(ls "$tmp" | wc -l)" -gt 2 ] || fail "no output: $line"
    count=$((count + 1))
done <<<"$examples"
[ -s "$tmp/page.png" ] || fail "the render example wrote no picture"
echo "$count README examples ran"
