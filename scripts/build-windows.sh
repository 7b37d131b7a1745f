#!/usr/bin/env bash
# Builds the editor (DalviVPlusTravik.exe) and travik (travik.exe) for 64-bit
# Windows with Debian's mingw-w64 cross compiler, the unit test programs for
# Windows, and the installer (NSIS, through CPack):
#
#   build-windows/app/shell/DalviVPlusTravik.exe
#   build-windows/tools/travik/travik.exe
#   build-windows/package/DalviVPlusTravik-VERSION-win64.exe
#
# Installs the Debian packages it needs (as scripts/install-deps.sh does), and
# builds the libraries JUCE and the program need for Windows from Debian's own
# source packages, at the versions the Linux build uses: libpng, libjpeg-turbo,
# libcurl (with Windows' own TLS, Schannel) and expat, and Google Benchmark for the
# benchmarks. They are built once into
# build-windows/deps and kept there, so a second run only builds what changed.
# Idempotent. Extra arguments go to CMake's configure step.
#
#   TRAVIK_WINDOWS_BUILD_DIR   the build folder (default build-windows)
#   TRAVIK_WINDOWS_TESTS=0     do not build the test programs
#   TRAVIK_WINDOWS_PACKAGE=0   do not make the installer
#   TRAVIK_WINDOWS_BENCHMARKS=0  do not build Google Benchmark (the benchmarks
#                              are then left out, unless it was built before)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build_dir="${TRAVIK_WINDOWS_BUILD_DIR:-build-windows}"
mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)
deps="$build_dir/deps"
prefix="$deps/prefix"
triple=x86_64-w64-mingw32
nice=(nice -n 19)
jobs=$(nproc)

log() { echo "build-windows: $*"; }

# 1. Debian packages: the host build's, the cross compiler, zlib for Windows,
#    Wine to run what is built and NSIS for the installer.
bash scripts/install-deps.sh
bash scripts/windows/install-windows-deps.sh

# 2. The libraries for Windows, from Debian's source packages.
enable_deb_src()   # makes sure apt-get source works for source package $1
{
    if [ -n "$(apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/')" ]; then
        return
    fi
    log "enabling Debian's source packages (deb-src) for apt-get source"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    # The same mirrors and suites as the binary packages, for sources.
    local sources
    sources=$(find /etc/apt/sources.list.d -name '*.sources' ! -name 'travik-*' -exec cat {} + 2>/dev/null \
        | awk 'BEGIN { RS = ""; ORS = "\n\n" } /(^|\n)Types:[^\n]*deb( |\n|$)/' | grep -v '^#' || true)
    if [ -n "$sources" ]; then
        printf '%s\n' "$sources" | sed 's/^Types:.*/Types: deb-src/' \
            | $sudo tee /etc/apt/sources.list.d/travik-deb-src.sources >/dev/null
    else
        grep -h '^deb ' /etc/apt/sources.list 2>/dev/null | sed 's/^deb /deb-src /' \
            | $sudo tee /etc/apt/sources.list.d/travik-deb-src.list >/dev/null
    fi
    $sudo apt-get update -qq
}

source_versions()   # source_versions SOURCE BINARY: the versions of source package SOURCE to try, best first
{
    # The version the Linux build uses (the installed binary package's source),
    # then Debian's other revisions of the same upstream release, newest first:
    # a mirror does not always keep every revision's source.
    local installed upstream
    installed=$(dpkg-query -W -f='${source:Version}' "$2" 2>/dev/null || true)
    [ -n "$installed" ] || installed=$(apt-cache policy "$2" | awk '/Candidate:/ { print $2 }')
    upstream=${installed%-*}
    echo "$installed"
    apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' \
        | grep -F -- "$upstream-" | grep -vxF -- "$installed" | sort -u \
        | sort -r -t ' ' -k1,1 --version-sort || true
}

fetch_source()   # fetch_source SOURCE BINARY: unpacks Debian's source into $deps/src, prints its path
{
    local name="$1" binary="$2" version dir
    for version in $(source_versions "$name" "$binary"); do
        dir="$deps/src/$name-${version#*:}"
        if [ -f "$dir/.unpacked" ]; then
            echo "$dir"
            return
        fi
    done
    for version in $(source_versions "$name" "$binary"); do
        dir="$deps/src/$name-${version#*:}"
        rm -rf "$deps/src/download" "$dir"
        mkdir -p "$deps/src/download"
        if (cd "$deps/src/download" && apt-get source -qq --only-source "$name=$version" >/dev/null 2>&1); then
            local unpacked
            unpacked=$(find "$deps/src/download" -mindepth 1 -maxdepth 1 -type d -name "$name-*" | head -n 1)
            if [ -n "$unpacked" ]; then
                mv "$unpacked" "$dir"
                rm -rf "$deps/src/download"
                touch "$dir/.unpacked"
                log "source of $name $version in $dir" >&2
                echo "$dir"
                return
            fi
        fi
        log "apt-get source $name=$version failed; trying another revision" >&2
    done
    echo "build-windows: no source of $name could be fetched" >&2
    exit 1
}

cmake_dep()   # cmake_dep NAME SOURCE_DIR [CMake options]: builds and installs into $prefix once
{
    local name="$1" src="$2"
    shift 2
    local id=${src#"$deps/src/"}
    local stamp="$prefix/.built-$name-${id//\//-}"
    [ -f "$stamp" ] && return
    log "building $name for Windows from $id"
    # A build folder of another source version starts again; one that was cut
    # off goes on where it stopped.
    if [ "$(cat "$deps/build/$name.source" 2>/dev/null)" != "$src" ]; then
        rm -rf "$deps/build/$name"
        mkdir -p "$deps/build"
        echo "$src" >"$deps/build/$name.source"
    fi
    "${nice[@]}" cmake -S "$src" -B "$deps/build/$name" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF "$@" >"$deps/build-$name.log" 2>&1 \
        || { tail -40 "$deps/build-$name.log" >&2; exit 1; }
    "${nice[@]}" cmake --build "$deps/build/$name" --parallel "$jobs" >>"$deps/build-$name.log" 2>&1 \
        && cmake --install "$deps/build/$name" >>"$deps/build-$name.log" 2>&1 \
        || { tail -40 "$deps/build-$name.log" >&2; exit 1; }
    touch "$stamp"
}

mkdir -p "$prefix" "$deps/src" "$deps/build"
enable_deb_src libpng1.6

png_src=$(fetch_source libpng1.6 libpng-dev)
cmake_dep libpng "$png_src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON

jpeg_src=$(fetch_source libjpeg-turbo libjpeg62-turbo-dev)
cmake_dep libjpeg "$jpeg_src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    -DWITH_JAVA=OFF -DCMAKE_INSTALL_DOCDIR="$deps/build/unused-doc" -DCMAKE_INSTALL_MANDIR="$deps/build/unused-man"
# JUCE includes jpeglib.h with JPEG_INTERNALS defined, which wants the library's
# private jpegint.h as well; and jpeglib.h itself wants <stdio.h> first.
if [ ! -f "$prefix/include/jpegint.h" ]; then
    cp "$jpeg_src/jpegint.h" "$prefix/include/jpegint.h"
fi
mkdir -p "$prefix/include/juce-jpeg"
cat >"$prefix/include/juce-jpeg/jpeglib.h" <<'SHIM'
/* JUCE includes <jpeglib.h> inside a namespace with JPEG_INTERNALS defined: the
   C library's headers must already be in, and the real header found once.
   Windows' own headers (rpcndr.h) declare the library's "boolean" globally, so
   jconfig.h does not; JUCE looks for it in its namespace. */
#include <stdio.h>
#include <stdlib.h>
#include_next <jpeglib.h>
#ifdef __RPCNDR_H__
typedef unsigned char boolean;
#endif
SHIM

curl_src=$(fetch_source curl libcurl4-gnutls-dev)
cmake_dep curl "$curl_src" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DCURL_USE_SCHANNEL=ON \
    -DCURL_USE_OPENSSL=OFF -DCURL_USE_GNUTLS=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF \
    -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_DISABLE_LDAP=ON \
    -DENABLE_MANUAL=OFF -DCURL_CA_PATH=none -DCURL_CA_BUNDLE=none

expat_src=$(fetch_source expat libexpat1-dev)
# Debian's patches test "#if XML_DTD == 1", as its own (autotools) build defines
# it; the CMake template defines it empty.
sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$expat_src/expat/expat_config.h.cmake"
cmake_dep expat "$expat_src/expat" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
    -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=ON -DEXPAT_MSVC_STATIC_CRT=OFF

# Google Benchmark, for the benchmarks built with the tests.
if [ "${TRAVIK_WINDOWS_TESTS:-1}" != 0 ] && [ "${TRAVIK_WINDOWS_BENCHMARKS:-1}" != 0 ]; then
    bench_src=$(fetch_source benchmark libbenchmark-dev)
    # Debian's source reads its version from the build's arguments, not git.
    cmake_dep benchmark "$bench_src" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
        -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON -DBENCHMARK_INSTALL_DOCS=OFF \
        -DGIT_VERSION="$(basename "$bench_src" | sed 's/^benchmark-//; s/-[^-]*$//')"
fi

# 3. The program, its tests and the installer.
log "configuring $build_dir"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
tests=ON
[ "${TRAVIK_WINDOWS_TESTS:-1}" = 0 ] && tests=OFF
"${nice[@]}" cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DTRAVIK_WINDOWS_PREFIX="$prefix" \
    -DJUCE_DIR="$(dirname "$(find /usr/lib/*/cmake -maxdepth 2 -name JUCEConfig.cmake | head -n 1)")" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/windows/wine-run.sh" \
    -DTRAVIK_WERROR=ON -DTRAVIK_BUILD_TESTS="$tests" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -Wno-dev "$@" >/dev/null
# The two programs first, then the tests; the installer takes only the programs.
log "building"
"${nice[@]}" cmake --build "$build_dir" --parallel "$jobs" --target travik DalviVPlusTravik
"${nice[@]}" cmake --build "$build_dir" --parallel "$jobs"

if [ "${TRAVIK_WINDOWS_PACKAGE:-1}" != 0 ]; then
    log "making the installer"
    rm -f "$build_dir"/package/*.exe
    "${nice[@]}" cpack -G NSIS64 --config "$build_dir/CPackConfig.cmake" -B "$build_dir/package" >"$build_dir/cpack.log" 2>&1 \
        || { tail -40 "$build_dir/cpack.log" >&2; exit 1; }
    rm -rf "$build_dir/package/_CPack_Packages"
fi

for f in "$build_dir/app/shell/DalviVPlusTravik.exe" "$build_dir/tools/travik/travik.exe" "$build_dir"/package/*.exe; do
    [ -f "$f" ] && log "built $f"
done
exit 0
