#!/usr/bin/env bash
# Installs what is needed, builds everything with warnings as errors, and runs
# every test (unit, command-line and, where Xvfb is installed, end-to-end).
# TRAVIK_SANITIZE=1 builds and runs them under AddressSanitizer and
# UndefinedBehaviorSanitizer instead (in build-asan/), TRAVIK_SANITIZE=thread
# under ThreadSanitizer, built with GCC (in build-tsan/): any report fails the
# process that made it.
#
# Then the Windows build (scripts/build-windows.sh, in build-windows/, the
# libraries it needs built once from Debian's sources and kept there) and its
# tests under Wine: both unit test programs, travik.exe end to end (its map
# files byte for byte the Linux build's), the editor's window and the
# installer. About 2.5 minutes more once build-windows/ is there, some 15 on a
# machine that has none yet. TRAVIK_WINDOWS=0 leaves it out, as the sanitizer
# runs do.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

options=(-DTRAVIK_WERROR=ON -DTRAVIK_BUILD_TESTS=ON)
case "${TRAVIK_SANITIZE:-0}" in
    0|"")
        ;;
    1)
        export TRAVIK_BUILD_DIR="${TRAVIK_BUILD_DIR:-build-asan}"
        options+=(-DTRAVIK_SANITIZE=ON)
        export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
        ;;
    thread)
        export TRAVIK_BUILD_DIR="${TRAVIK_BUILD_DIR:-build-tsan}"
        options+=(-DTRAVIK_SANITIZE_THREAD=ON -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++)
        # Every report of every process (the tools the scripts run included,
        # whose exit status a pipe may hide) goes to a file of its own here.
        tsan_reports="$PWD/$TRAVIK_BUILD_DIR/tsan-reports"
        export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1} log_path=$tsan_reports/report"
        ;;
    *)
        echo "TRAVIK_SANITIZE is 1 (AddressSanitizer and UndefinedBehaviorSanitizer) or thread (ThreadSanitizer)" >&2
        exit 2
        ;;
esac

bash scripts/build.sh "${options[@]}"

build_dir="${TRAVIK_BUILD_DIR:-build}"
if [ -n "${tsan_reports:-}" ]; then
    rm -rf "$tsan_reports"
    mkdir -p "$tsan_reports"
fi

status=0
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error --timeout 600 || status=$?

if [ "${TRAVIK_WINDOWS:-1}" != 0 ] && [ "${TRAVIK_SANITIZE:-0}" = 0 ]; then
    windows_start=$SECONDS
    # The benchmarks are not among the tests: Google Benchmark is not built for them.
    if TRAVIK_WINDOWS_BENCHMARKS="${TRAVIK_WINDOWS_BENCHMARKS:-0}" bash scripts/build-windows.sh -DTRAVIK_LINUX_TRAVIK="$PWD/$build_dir/tools/travik/travik"; then
        ctest --test-dir build-windows --output-on-failure --no-tests=error --timeout 900 || status=$?
    else
        echo "the Windows build failed" >&2
        status=1
    fi
    echo "Windows build and tests under Wine: $((SECONDS - windows_start)) s"
fi

if [ -n "${tsan_reports:-}" ] && [ -n "$(ls -A "$tsan_reports")" ]; then
    echo "ThreadSanitizer reports:" >&2
    cat "$tsan_reports"/* >&2
    status=1
fi

echo "test.sh: $SECONDS s in all"
exit $status
