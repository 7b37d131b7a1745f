#!/usr/bin/env bash
# Idle measurement: the open editor against a minimal JUCE window program built
# with the same flags (tests/benchmarks/MinimalWindow.cpp), both running side by
# side under an Xvfb of their own, doing nothing for the same S seconds
# (default 60).
#
#   CPU:       user + system time of the whole process (/proc/PID/stat, every
#              thread), as a percentage of one core
#   wake-ups:  voluntary + involuntary context switches of all its threads
#              (/proc/PID/task/*/status), per second
#
# The two windows are placed next to each other on a screen wide enough for
# both, and the pointer rests outside them, as when the user works in another
# program. Nothing is sent to either program while it is measured. Prints both
# and the ratios editor / minimal; the goal is no higher than the minimal
# window (ratios at most 1). The editor runs with the system's MIDI service
# unless TRAVIK_MIDI says otherwise, and with its settings in a temporary folder.
#
# usage: scripts/idle-bench.sh [S [EDITOR [MINIMAL]]]
#   EDITOR, MINIMAL          the programs (default: those in the build folder)
#   TRAVIK_BUILD_DIR         build folder (default build)
#   TRAVIK_BENCH_NO_BUILD=1  use the programs as they are built
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/x11.sh
run_with_private_var_tmp "$0" "$@"

seconds=${1:-60}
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

work=$(mktemp -d "${TMPDIR:-/tmp}/travik-idle.XXXXXX")
xvfb_pid=""
editor_pid=""
minimal_pid=""

cleanup()
{
    stop_processes $editor_pid $minimal_pid $xvfb_pid
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Room for the two 1000 x 576 windows next to each other and a corner for the
# pointer (start_xvfb's screen holds only one).
screen_width=2100
screen_height=700
Xvfb -displayfd 3 -nolisten tcp -screen 0 "${screen_width}x${screen_height}x24" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
deadline=$((SECONDS + 15))
until [ -s "$work/display" ]; do
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    [ $SECONDS -lt $deadline ] || fail "Xvfb gave no display number"
    sleep 0.1
done
export DISPLAY=":$(head -n1 "$work/display")"

wait_for_single_instance_lock

mkdir -p "$work/settings"
export TRAVIK_SETTINGS_DIR="$work/settings"

"$editor" >"$work/editor.log" 2>&1 &
editor_pid=$!
"$minimal" >"$work/minimal.log" 2>&1 &
minimal_pid=$!

editor_window=$(wait_for_window '^Dalvi V\+ Travik V1\.07$' 30)
minimal_window=$(wait_for_window '^Minimal Window$' 30)
[ -n "$editor_window" ] || fail "the editor opened no window: $(cat "$work/editor.log")"
[ -n "$minimal_window" ] || fail "the minimal program opened no window: $(cat "$work/minimal.log")"

xdotool windowmove --sync "$editor_window" 0 0
xdotool windowmove --sync "$minimal_window" 1050 0
xdotool mousemove --sync $((screen_width - 5)) $((screen_height - 5))

# Whatever start-up still has to do (first paints, the moves) is over by then.
sleep 5

# "<CPU ticks> <context switches> <threads>" of process $1.
sample()
{
    local ticks switches=0 threads=0 status
    # The fields after the command name, which is in brackets: utime is the 12th, stime the 13th.
    ticks=$(sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }')
    for status in /proc/"$1"/task/*/status; do
        switches=$((switches + $(awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print n + 0 }' "$status" 2>/dev/null || echo 0)))
        threads=$((threads + 1))
    done
    echo "$ticks $switches $threads"
}

for pid in $editor_pid $minimal_pid; do
    kill -0 "$pid" 2>/dev/null || fail "a program ended before the measurement"
done

read -r editor_ticks0 editor_switches0 _ < <(sample $editor_pid)
read -r minimal_ticks0 minimal_switches0 _ < <(sample $minimal_pid)
started=$EPOCHREALTIME
sleep "$seconds"
read -r editor_ticks1 editor_switches1 editor_threads < <(sample $editor_pid)
read -r minimal_ticks1 minimal_switches1 minimal_threads < <(sample $minimal_pid)
ended=$EPOCHREALTIME

echo "display $DISPLAY, ${seconds} s idle, side by side, pointer outside both windows"
awk -v hz="$(getconf CLK_TCK)" -v t0="$started" -v t1="$ended" \
    -v et="$((editor_ticks1 - editor_ticks0))" -v es="$((editor_switches1 - editor_switches0))" -v en="$editor_threads" \
    -v mt="$((minimal_ticks1 - minimal_ticks0))" -v ms="$((minimal_switches1 - minimal_switches0))" -v mn="$minimal_threads" 'BEGIN {
    s = t1 - t0
    ec = 100 * et / hz / s; mc = 100 * mt / hz / s
    ew = es / s; mw = ms / s
    printf "%-10s %14s %14s %16s %8s\n", "", "CPU ticks", "CPU (% core)", "wake-ups per s", "threads"
    printf "%-10s %14d %14.3f %16.2f %8d\n", "editor", et, ec, ew, en
    printf "%-10s %14d %14.3f %16.2f %8d\n", "minimal", mt, mc, mw, mn
    printf "%-10s %14s %14s %16s\n", "ratio", "", (mt > 0 ? sprintf ("%.2f", et / mt) : (et == 0 ? "equal" : "-")), (ms > 0 ? sprintf ("%.2f", es / ms) : "-")
    printf "measured over %.1f s; goal: editor no higher than minimal -> %s\n", s, (et <= mt && es <= ms) ? "met" : "NOT met"
}'
