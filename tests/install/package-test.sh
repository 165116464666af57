#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks it with lintian.
# Usage: package-test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$tmp" >/dev/null
deb=$(ls "$tmp"/jotlet_*.deb)
dpkg-deb --field "$deb" Depends | grep -q "libqt6widgets6" || {
    echo "FAIL: the dependencies were not computed from the binaries" >&2; exit 1; }
# libzip is loaded at run time, not linked: the package must still need it.
dpkg-deb --field "$deb" Depends | grep -Eq "libzip[0-9]+" || {
    echo "FAIL: the package does not depend on libzip" >&2; exit 1; }
depends=$(dpkg-deb --field "$deb" Depends)
# What is loaded at run time: the TIFF picture plugin, a spelling dictionary.
for needed in "qt6-image-formats-plugins" "hunspell-en-us | hunspell-dictionary"; do
    grep -qF -- "$needed" <<<"$depends" || { echo "FAIL: the package does not depend on $needed" >&2; exit 1; }
done
# The private library folder is found through the run path: no ldconfig.
dpkg-deb --ctrl-tarfile "$deb" | tar -x -C "$tmp"
if grep -sE '^[^#]*ldconfig' "$tmp"/./postinst "$tmp"/./postrm "$tmp"/./triggers; then
    echo "FAIL: the package runs ldconfig for its private library folder" >&2; exit 1
fi
contents=$(dpkg-deb --contents "$deb")
# The drawings' MIME types are the system's: the package defines none again.
if grep -q "usr/share/mime/packages/" <<<"$contents"; then
    echo "FAIL: the package ships MIME types of its own" >&2; exit 1
fi
grep -q "usr/lib/jotlet/addons/Jotlet.so" <<<"$contents" || {
    echo "FAIL: the add-in is missing from the package" >&2; exit 1; }
grep -q "usr/share/thumbnailers/jotlet.thumbnailer" <<<"$contents" || {
    echo "FAIL: the thumbnailer is missing from the package" >&2; exit 1; }
# Errors fail the test; warnings are listed.
lintian --tag-display-limit 0 --fail-on error "$deb"
