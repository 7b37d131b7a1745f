#!/usr/bin/env bash
# Runs the libFuzzer targets under AddressSanitizer and UndefinedBehaviorSanitizer,
# each for the given number of seconds (default 60):
#   mapfile         map-file loading
#   firmware_list   the firmware list: XML check and parse, the product filter, the
#                   address of each entry's image, the printed text
#   redirect        the redirect rule of the firmware server's client
#   midi_*          MIDI input: the simulated Dalvi V+ (midi_simulateddalvi), its
#                   bootloader (midi_bootloader), the host's handling of the
#                   device's answers (midi_hostanswers), whole transfers with
#                   faults (midi_transferfaults); every tests/fuzz/midi/*Fuzzer.cpp
# Name targets after the seconds to run only those (scripts/fuzz.sh 30 redirect).
# Any input that crashes, leaks, trips a sanitizer or a target's own check, or
# takes over a second fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true

midi_targets=()
for source in tests/fuzz/midi/*Fuzzer.cpp; do
    name=$(basename "$source" Fuzzer.cpp)
    midi_targets+=("midi_${name,,}")
done

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(mapfile firmware_list redirect "${midi_targets[@]}")

bash scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTRAVIK_FUZZ=ON -DTRAVIK_BUILD_APP=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}" --parallel "$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

fuzz() {   # fuzz TARGET BINARY [libFuzzer options] -- [SEED_FOLDER...]
    local target="$1" binary="$2"
    shift 2
    local options=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        options+=("$1")
        shift
    done
    shift || true
    mkdir -p "$work/$target"
    for seeds in "$@"; do
        cp "$seeds"/* "$work/$target/" 2>/dev/null || true
    done
    echo "=== fuzz_$target for ${seconds} s"
    "$binary" "$work/$target" -max_total_time="$seconds" -timeout=1 \
        -rss_limit_mb=2048 -print_final_stats=1 "${options[@]}" 2>&1 | tail -25
}

for target in "${targets[@]}"; do
    case "$target" in
        mapfile)
            # Seeds: the factory maps as the program writes them, plus the checked-in corpus.
            cmake --build build-fuzz --target travik --parallel "$(nproc)" >/dev/null
            mkdir -p "$work/factory"
            for mode in 1 2 3 4; do
                build-fuzz/tools/travik/travik factory "$mode" > "$work/factory/factory-$mode.travik"
            done
            fuzz mapfile build-fuzz/tests/fuzz/fuzz_mapfile -max_len=65536 -dict=tests/fuzz/xml.dict \
                -- tests/fuzz/corpus "$work/factory"
            ;;
        firmware_list)
            fuzz firmware_list build-fuzz/tests/fuzz/fuzz_firmware_list -max_len=65536 \
                -dict=tests/fuzz/firmware-list.dict -- tests/fuzz/corpus-firmware-list
            ;;
        redirect)
            fuzz redirect build-fuzz/tests/fuzz/fuzz_redirect -max_len=65536 -dict=tests/fuzz/url.dict \
                -- tests/fuzz/corpus-redirect
            ;;
        midi_*)
            # Their inputs are scripts of decisions, which the fuzzer grows by
            # itself from an empty corpus.
            fuzz "$target" "build-fuzz/tests/fuzz/midi/fuzz_$target" -max_len=16384
            ;;
        *)
            echo "unknown fuzz target: $target" >&2
            exit 2
            ;;
    esac
done
