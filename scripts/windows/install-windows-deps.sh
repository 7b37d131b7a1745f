#!/usr/bin/env bash
# Installs the Debian packages the Windows build and its tests need: the
# mingw-w64 cross compiler (posix threads), zlib for Windows, Wine to run the
# programs and tests, NSIS for the installer, and what the window test uses
# (Xvfb, openbox, xdotool, ImageMagick). Idempotent: prints nothing when all
# are there.
set -euo pipefail
source "$(dirname "$0")/../lib/packages.sh"

packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
    libz-mingw-w64-dev wine wine64 nsis dpkg-dev
    xvfb openbox xdotool imagemagick x11-utils
)

install_packages "${packages[@]}"
