#!/usr/bin/env bash
# Fuzzes with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer,
# each target for the given number of seconds (default 60): map-file loading,
# then MIDI input (the simulated Dalvi V+, its bootloader, the host's handling
# of the device's answers, whole transfers with faults). Any input that crashes,
# leaks, trips a sanitizer or a target's own check, or takes over a second
# fails. Further arguments name the targets to run (default: all), e.g.
#   scripts/fuzz.sh 30 fuzz_midi_bootloader
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
only=("$@")

wanted() { [ ${#only[@]} -eq 0 ] || [[ " ${only[*]} " == *" $1 "* ]]; }

bash scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTRAVIK_FUZZ=ON -DTRAVIK_BUILD_APP=OFF >/dev/null
cmake --build build-fuzz --target fuzz_mapfile fuzz_midi --parallel "$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# run_fuzzer TARGET CORPUS_FOLDER [libFuzzer options]
run_fuzzer()
{
    local target=$1 corpus=$2
    shift 2
    echo "== $target"
    "$target" "$corpus" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -print_final_stats=1 "$@" 2>&1 | tail -25
}

# Map files. Seeds: the factory maps as the program writes them, plus the
# checked-in corpus.
if wanted fuzz_mapfile; then
    mkdir -p "$work/corpus"
    cp tests/fuzz/corpus/* "$work/corpus/" 2>/dev/null || true
    cmake --build build-fuzz --target travik --parallel "$(nproc)" >/dev/null
    for mode in 0 1 2 3; do
        build-fuzz/tools/travik/travik factory "$mode" > "$work/corpus/factory-$mode.travik"
    done
    run_fuzzer build-fuzz/tests/fuzz/fuzz_mapfile "$work/corpus" -max_len=65536 -dict=tests/fuzz/xml.dict
fi

# MIDI input: every target under tests/fuzz/midi, from an empty corpus (their
# inputs are scripts of decisions, which the fuzzer grows by itself).
for target in build-fuzz/tests/fuzz/midi/fuzz_midi_*; do
    name=$(basename "$target")
    wanted "$name" || continue
    mkdir -p "$work/$name"
    run_fuzzer "$target" "$work/$name" -max_len=16384
done
