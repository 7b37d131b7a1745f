#!/usr/bin/env bash
# Runs the libFuzzer targets under AddressSanitizer and UndefinedBehaviorSanitizer,
# each for the given number of seconds (default 60):
#   mapfile         map-file loading
#   firmware_list   the firmware list: XML check and parse, the product filter, the
#                   address of each entry's image, the printed text
#   redirect        the redirect rule of the firmware server's client
# Name targets after the seconds to run only those (scripts/fuzz.sh 30 redirect).
# Any input that crashes, leaks, trips a sanitizer or takes over a second fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(mapfile firmware_list redirect)

bash scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTRAVIK_FUZZ=ON -DTRAVIK_BUILD_APP=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}" --parallel "$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

fuzz() {   # fuzz TARGET DICTIONARY SEED_FOLDER...
    local target="$1" dict="$2"
    shift 2
    mkdir -p "$work/$target"
    for seeds in "$@"; do
        cp "$seeds"/* "$work/$target/" 2>/dev/null || true
    done
    echo "=== fuzz_$target for ${seconds} s"
    build-fuzz/tests/fuzz/"fuzz_$target" "$work/$target" -max_total_time="$seconds" -timeout=1 \
        -rss_limit_mb=2048 -max_len=65536 -dict="$dict" -print_final_stats=1 2>&1 | tail -25
}

for target in "${targets[@]}"; do
    case "$target" in
        mapfile)
            # Seeds: the factory maps as the program writes them, plus the checked-in corpus.
            cmake --build build-fuzz --target travik --parallel "$(nproc)" >/dev/null
            mkdir -p "$work/factory"
            for mode in 0 1 2 3; do
                build-fuzz/tools/travik/travik factory "$mode" > "$work/factory/factory-$mode.travik"
            done
            fuzz mapfile tests/fuzz/xml.dict tests/fuzz/corpus "$work/factory"
            ;;
        firmware_list)
            fuzz firmware_list tests/fuzz/firmware-list.dict tests/fuzz/corpus-firmware-list
            ;;
        redirect)
            fuzz redirect tests/fuzz/url.dict tests/fuzz/corpus-redirect
            ;;
        *)
            echo "unknown fuzz target: $target" >&2
            exit 2
            ;;
    esac
done
