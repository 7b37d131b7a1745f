#!/usr/bin/env bash
# Runs the benchmarks, each as a ratio of its wall time to the protocol's floor
# (counter ratio_to_floor), each beside a baseline of the same pauses with
# nothing sent, measured by the same binary in the same run:
#   transferToSimulatedDevice   the mapping transfer, floor 50 pauses of 2 ms
#                               (goal < 1.10); baseline transferPausesAlone
#   firmwareUpload              a 63,487-byte firmware upload as the command
#                               line runs it, floor its pauses plus one 33 ms
#                               slice per block (goal < 1.05); baseline
#                               firmwareUploadPausesAlone
# Each firmware figure takes over half a minute. Arguments go to the benchmark
# binary, e.g. --benchmark_filter=transfer.
#
# Then the latency of the device's presses in the editor (travik_live_bench):
# from a message at the input to its button painted selected, 1,000 presses,
# median, p90, p99 and worst (goal: p99 within one frame, 16 ms); offscreen,
# and in a window under an Xvfb of its own when Xvfb is installed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh
build_dir=${TRAVIK_BUILD_DIR:-build}
"$build_dir/tests/benchmarks/travik_bench" "$@"

live_bench=$build_dir/tests/benchmarks/travik_live_bench
if [ -x "$live_bench" ]; then
    "$live_bench" offscreen 1000

    if command -v Xvfb >/dev/null; then
        source scripts/lib/x11.sh
        begin_session travik-live-bench
        start_desktop "$work" 1280x800
        "$live_bench" window 1000
    fi
fi
