#!/usr/bin/env bash
# Start-up measurement: the editor against a minimal JUCE window program built
# with the same flags (tests/benchmarks/MinimalWindow.cpp), N runs of each
# (default 10, after one warm-up run each), under an Xvfb and window manager of
# its own, as a user's desktop has them.
#
#   first paint: wall time from launching the process to the end of its first
#                painted frame (TRAVIK_QUIT_AFTER_FIRST_PAINT=1 makes both
#                programs print that moment and quit)
#   peak memory: maximum resident set size of the whole run (/usr/bin/time)
#
# Prints the medians and the ratios editor / minimal. The goal: a first paint
# at most 1.10 times the minimal window's, and a peak memory at most the
# minimal window's plus the decoded artwork (1.9 MiB: the background, the two
# logos) plus 1 MiB. The editor runs with the system's MIDI service unless TRAVIK_MIDI says
# otherwise, and with its settings in a temporary folder.
#
# usage: scripts/startup-bench.sh [N [EDITOR [MINIMAL]]]
#   EDITOR, MINIMAL         the programs (default: those in the build folder), for
#                           a measurement of other builds (before and after a change)
#   TRAVIK_BUILD_DIR        build folder (default build)
#   TRAVIK_BENCH_NO_BUILD=1 use the programs as they are built
set -euo pipefail
cd "$(dirname "$0")/.."

# A /var/tmp of its own, so that an editor running elsewhere on the machine
# takes none of the editor's starts (scripts/lib/x11.sh).
source scripts/lib/x11.sh
run_with_private_var_tmp "$0" "$@"

runs=${1:-10}
build_dir=${TRAVIK_BUILD_DIR:-build}
editor=${2:-$build_dir/app/shell/DalviVPlusTravik}
minimal=${3:-$build_dir/tests/benchmarks/travik_minimal_window}

if [ $# -lt 2 ] && [ "${TRAVIK_BENCH_NO_BUILD:-0}" != 1 ]; then
    bash scripts/install-deps.sh
    [ -f "$build_dir/CMakeCache.txt" ] || bash scripts/build.sh
    cmake --build "$build_dir" --target DalviVPlusTravik travik_minimal_window
fi

for program in "$editor" "$minimal"; do
    [ -x "$program" ] || { echo "not built: $program" >&2; exit 1; }
done

load_build_info "$build_dir/generated/TravikVersion.sh"

begin_session travik-startup
start_desktop "$work"

if [ -z "${TRAVIK_PRIVATE_VAR_TMP:-}" ] && lslocks -n -o PATH 2>/dev/null | grep -qF "juceAppLock_$TRAVIK_APP_NAME"; then
    echo "another $TRAVIK_APP_NAME is running on this machine; it would take the editor's starts" >&2
    exit 1
fi

mkdir -p "$work/settings"
export TRAVIK_SETTINGS_DIR="$work/settings"

# Runs program $2 once and appends "<first paint in µs> <max RSS in KiB>" to $work/$1.
measure()
{
    local name=$1 program=$2 launched painted
    launched=$EPOCHREALTIME
    if ! TRAVIK_QUIT_AFTER_FIRST_PAINT=1 timeout 60 /usr/bin/time -f %M -o "$work/rss" "$program" \
            >"$work/out" 2>"$work/err"; then
        echo "$name failed:" >&2
        cat "$work/out" "$work/err" >&2
        exit 1
    fi
    painted=$(awk '$1 == "first-paint-us" { print $2; exit }' "$work/out")
    [ -n "$painted" ] || { echo "$name printed no first paint" >&2; cat "$work/out" "$work/err" >&2; exit 1; }
    echo "$((painted - ${launched//[.,]/})) $(tail -n1 "$work/rss")" >>"$work/$name"
}

median() # column file
{
    cut -d' ' -f"$1" "$2" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "display $DISPLAY, $runs runs each: $editor against $minimal"
measure warmup "$editor"
measure warmup "$minimal"
for ((i = 1; i <= runs; ++i)); do
    measure editor "$editor"
    measure minimal "$minimal"
done

editor_us=$(median 1 "$work/editor");   minimal_us=$(median 1 "$work/minimal")
editor_kb=$(median 2 "$work/editor");   minimal_kb=$(median 2 "$work/minimal")

awk -v eu="$editor_us" -v mu="$minimal_us" -v ek="$editor_kb" -v mk="$minimal_kb" -v art=1.9 'BEGIN {
    printf "%-10s %18s %18s\n", "", "first paint (ms)", "peak memory (MiB)"
    printf "%-10s %18.1f %18.1f\n", "editor", eu / 1000, ek / 1024
    printf "%-10s %18.1f %18.1f\n", "minimal", mu / 1000, mk / 1024
    printf "%-10s %18.2f %18.2f\n", "ratio", eu / mu, ek / mk
    printf "%-10s %18s %18.1f\n", "excess", "", (ek - mk) / 1024
    printf "goal: first paint at most 1.10 x minimal -> %s; peak memory at most minimal + %.1f + 1 MiB -> %s\n", \
           eu / mu <= 1.10 ? "met" : "NOT met", art, (ek - mk) / 1024 <= art + 1 ? "met" : "NOT met"
}'
