#!/usr/bin/env bash
# Installs what is missing, builds, and opens the bundled sample drawing in
# jotlet-host (with the notes add-in when it is built). Without a display it
# says so and shows the notes through the command line instead.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh build
# The program works on a copy, so the bundled drawing stays as shipped.
sample=build/sample.vsdx
[ -f "$sample" ] || install -m 644 samples/sample.vsdx "$sample"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: jotlet-host needs a graphical session (or run it under xvfb-run)."
    echo "The command line works without one, for example:"
    echo "  build/bin/jotlet list $sample"
    echo "  build/bin/jotlet render $sample --out page.png"
    echo
    echo "Notes in $sample:"
    build/bin/jotlet list "$sample"
    exit 0
fi

args=()
if ls build/bin/addons/*.so >/dev/null 2>&1; then
    args=(--addin Jotlet.Application)
fi
exec build/bin/jotlet-host "${args[@]}" "$sample"
