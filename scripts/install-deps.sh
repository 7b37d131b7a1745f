#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need.
# Idempotent: when everything is present it prints nothing and exits 0.
set -euo pipefail
source "$(dirname "$0")/lib/packages.sh"

packages=(
    build-essential cmake ninja-build ccache pkg-config git
    juce-modules-source
    libasound2-dev libcurl4-gnutls-dev libexpat1-dev libfreetype-dev libfontconfig1-dev libpng-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libxdamage-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    clang libclang-rt-14-dev clang-format
    xvfb openbox xdotool imagemagick x11-utils xsettingsd fonts-dejavu-core fonts-wqy-zenhei time util-linux python3 strace valgrind stress-ng
    scdoc gzip file dpkg-dev lintian desktop-file-utils appstream shared-mime-info
    man-db groff-base bash-completion librsvg2-bin
)

install_packages "${packages[@]}"
