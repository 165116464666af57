#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need,
# only those that are missing; uses sudo when not run as root.
# Usage: scripts/install-deps.sh [extra package ...]
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  # the format check of .ci/run (scripts/check-format.sh)
  clang-format
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-svg-dev libgl-dev libx11-dev
  libpugixml-dev libzip-dev zlib1g-dev libdeflate-dev
  libhunspell-dev hunspell-en-us
  # an independent ZIP check of the packages the host saves
  unzip
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core
  # faces with the widths of Arial, Times New Roman, Courier New, Calibri and
  # Cambria, so that drawings' text wraps where it wraps for their authors
  fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea
  # emoji and symbols in shape text and notes, which the faces above lack
  fonts-noto-color-emoji fonts-symbola
  fp-utils libchm-dev
  desktop-file-utils appstream man-db groff-base bsdextrautils lintian dpkg-dev file
  libemf2svg-dev libwmf-dev fonts-urw-base35 qt6-image-formats-plugins poppler-utils
  # validates the HTML report in the tests
  tidy
  # the tests open exported notes in another word processor (soffice --headless)
  libreoffice-writer-nogui
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
else
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
