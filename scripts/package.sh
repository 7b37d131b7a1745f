#!/usr/bin/env bash
# Installs what is needed, builds what the package holds (the programs, their
# manual pages and the changelog: no test or benchmark), and makes the Debian
# package with CPack: build/package/dalvi-vplus-travik_VERSION-1_ARCH.deb (its
# path is printed last). Extra arguments go to CMake's configure step, as with
# build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
TRAVIK_BUILD_TARGET=travik_package_contents bash scripts/build.sh "$@"

build_dir="${TRAVIK_BUILD_DIR:-build}"
rm -f "$build_dir"/package/*.deb
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$build_dir/package" >/dev/null
ls "$(cd "$build_dir/package" && pwd)"/*.deb
