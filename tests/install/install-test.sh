#!/usr/bin/env bash
# Installs the build into a temporary root, moves the installed tree somewhere
# else, and uses it as a user would: nothing may point back to the build tree.
# Usage: install-test.sh BUILD_DIR DRAWING
set -euo pipefail
build=$(cd "$1" && pwd)
drawing=$2
tmp=$(mktemp -d)
trap '[ -n "${KEEP_INSTALL_TEST:-}" ] || rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$tmp/stage" cmake --install "$build" --prefix /usr >/dev/null
mv "$tmp/stage/usr" "$tmp/elsewhere"
root="$tmp/elsewhere"
mkdir -p "$tmp/home"
run() {
    env -i HOME="$tmp/home" PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
        ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "$@"
}

# The layout.
for f in bin/jotlet bin/jotlet-host lib/jotlet/jotlet-draw lib/jotlet/libjotlet_platform.so \
         lib/jotlet/addons/Jotlet.so lib/jotlet/addons/JotletHelp.chm lib/jotlet/addons/tarnDict_AE.DCT \
         lib/jotlet/addons/tarnCust.DCT share/man/man1/jotlet.1.gz share/man/man1/jotlet-host.1.gz \
         share/bash-completion/completions/jotlet share/bash-completion/completions/jotlet-host \
         share/applications/org.example.jotlet.Host.desktop \
         share/metainfo/org.example.jotlet.Host.metainfo.xml share/thumbnailers/jotlet.thumbnailer \
         share/icons/hicolor/48x48/apps/jotlet-host.png share/icons/hicolor/256x256/apps/jotlet-host.png \
         share/doc/jotlet/copyright share/jotlet/samples/sample.vsdx; do
    [ -e "$root/$f" ] || fail "not installed: $f"
done
# No search path into the build tree, every library found.
for f in bin/jotlet bin/jotlet-host lib/jotlet/jotlet-draw lib/jotlet/addons/Jotlet.so; do
    if readelf -d "$root/$f" | grep -E 'RPATH|RUNPATH' | grep -qF "$build"; then
        fail "$f searches the build tree"
    fi
    if ldd "$root/$f" | grep -qE "not found|$build"; then
        ldd "$root/$f" >&2
        fail "$f does not find its libraries in the installed tree"
    fi
done

# The command line.
run "$root/bin/jotlet" --version | grep -q '^jotlet [0-9]' || fail "jotlet --version"
run "$root/bin/jotlet-host" --version | grep -q '^jotlet-host [0-9]' || fail "jotlet-host --version"
cp "$drawing" "$tmp/drawing.vsdx"
run "$root/bin/jotlet" set "$tmp/drawing.vsdx" 68 1 --text "installed note" || fail "jotlet set"
run "$root/bin/jotlet" get "$tmp/drawing.vsdx" 68 1 | grep -qx "installed note" || fail "jotlet get"
# What draws runs in jotlet-draw, found in the private library folder.
run "$root/bin/jotlet" render "$tmp/drawing.vsdx" --out "$tmp/page.png" || fail "jotlet render"
[ -s "$tmp/page.png" ] || fail "no page picture"
# The file managers' thumbnailer, run as they run it.
exec_line=$(sed -n 's/^Exec=//p' "$root/share/thumbnailers/jotlet.thumbnailer")
exec_line=${exec_line//%i/$tmp/drawing.vsdx}
exec_line=${exec_line//%o/$tmp/thumb.png}
exec_line=${exec_line//%s/128}
# The Exec line's words as the file manager splits them, its program found
# on the PATH as TryExec's, with no display (jotlet-draw draws offscreen).
# shellcheck disable=SC2086
env -i HOME="$tmp/home" PATH="$root/bin:/usr/bin:/bin" LANG=C.UTF-8 \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" $exec_line ||
    fail "the thumbnailer"
[ -s "$tmp/thumb.png" ] || fail "no thumbnail"

# The host with the notes pane, found in the installed add-ons folder.
run "$root/bin/jotlet-host" --screenshot "$tmp/plain.png" "$tmp/drawing.vsdx" 2>"$tmp/plain.err" \
    || { cat "$tmp/plain.err" >&2; fail "jotlet-host --screenshot"; }
run "$root/bin/jotlet-host" --addin Jotlet.Application --screenshot "$tmp/pane.png" \
    "$tmp/drawing.vsdx" 2>"$tmp/pane.err" || { cat "$tmp/pane.err" >&2; fail "jotlet-host --addin"; }
if grep -iE "not loaded|could not be started" "$tmp/pane.err"; then fail "the add-in was not found"; fi
[ -s "$tmp/pane.png" ] || fail "no screenshot"
cmp -s "$tmp/plain.png" "$tmp/pane.png" && fail "the window with the notes pane looks like the one without"

# The desktop's files and the manual pages.
desktop-file-validate "$root/share/applications/org.example.jotlet.Host.desktop"
appstreamcli validate --no-net "$root/share/metainfo/org.example.jotlet.Host.metainfo.xml" >/dev/null \
    || fail "appstream metadata"
# The drawings' types are the desktop's own: each one the entry names is in
# the system's MIME database, and the package defines none of them again.
system_mime=/usr/share/mime/packages/freedesktop.org.xml
types=$(sed -n 's/^MimeType=//p' "$root/share/applications/org.example.jotlet.Host.desktop" | tr ';' ' ')
[ -n "$types" ] || fail "the desktop entry names no MIME type"
for type in $types; do
    grep -qF "<mime-type type=\"$type\">" "$system_mime" || fail "the system does not know $type"
    if [ -d "$root/share/mime/packages" ] &&
        grep -rqF "<mime-type type=\"$type\"" "$root/share/mime/packages"; then
        fail "the package defines $type again"
    fi
done
# The manual pages: every option --help lists, the environment, and no line
# wider than the terminal.
for page in jotlet jotlet-host; do
    out=$(MANWIDTH=80 man -l "$root/share/man/man1/$page.1.gz" 2>&1 | col -b)
    grep -q "SYNOPSIS" <<<"$out" || fail "man page $page"
    grep -q "ENVIRONMENT" <<<"$out" || fail "man page $page has no ENVIRONMENT"
    wide=$(awk 'length($0) > 80' <<<"$out")
    [ -z "$wide" ] || fail "man page $page has lines wider than 80 columns: $wide"
    helps=$(run "$root/bin/$page" --help)
    if [ "$page" = jotlet ]; then
        for command in $(sed -n 's/^  \([a-z]\+\) .*/\1/p' <<<"$helps"); do
            helps+=$(run "$root/bin/jotlet" "$command" --help)
        done
    fi
    for option in $(grep -oE -- '--[a-z][a-z-]+' <<<"$helps" | sort -u); do
        grep -qF -- "$option" <<<"$out" || fail "man page $page lacks $option"
    done
done
host_manual=$(MANWIDTH=80 man -l "$root/share/man/man1/jotlet-host.1.gz" 2>/dev/null | col -b)
for variable in $(grep -ahoE 'JOTLET_[A-Z_]+_(DIR|FILE|ADDRESS)' "$root/bin/jotlet-host" \
    "$root/lib/jotlet/libjotlet_platform.so" "$root/lib/jotlet/addons/Jotlet.so" | sort -u); do
    grep -qF "$variable" <<<"$host_manual" || fail "the jotlet-host manual lacks $variable"
done
# Read whole before searching: under pipefail, grep -q leaving early would
# fail the pipeline with the writer's broken pipe.
manual=$(MANWIDTH=80 man -l "$root/share/man/man1/jotlet.1.gz" 2>/dev/null | col -b)
grep -q -- "--rtf-file" <<<"$manual" || fail "the jotlet manual lacks the options of --help"
bash -n "$root/share/bash-completion/completions/jotlet" || fail "completion script"
bash -n "$root/share/bash-completion/completions/jotlet-host" || fail "jotlet-host completion script"
echo "installed tree works from $root"
