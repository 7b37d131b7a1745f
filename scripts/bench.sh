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
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh
"${TRAVIK_BUILD_DIR:-build}/tests/benchmarks/travik_bench" "$@"
