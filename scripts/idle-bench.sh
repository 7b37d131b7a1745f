#!/usr/bin/env bash
# Idle measurement: the open editor against a minimal JUCE window program built
# with the same flags (tests/benchmarks/MinimalWindow.cpp), running side by side
# under an Xvfb of their own and doing nothing for the same S seconds (default
# 60). Two minimal windows run, so that the spread between two copies of the
# same program shows how far the numbers move by chance.
#
#   CPU:       time on a CPU of all the process's threads, to the nanosecond
#              (/proc/PID/task/*/schedstat), as a percentage of one core; the
#              user + system clock ticks of /proc/PID/stat (10 ms each) as well
#   wake-ups:  voluntary + involuntary context switches of all its threads
#              (/proc/PID/task/*/status), per second
#
# The windows are placed next to each other on a screen wide enough for all
# three, and the pointer rests outside them, as when the user works in another
# program. Nothing is sent to any program while it is measured. The goal is met
# when the editor is no higher than the higher of the two minimal windows, for
# both. The editor runs with the system's MIDI service unless TRAVIK_MIDI says
# otherwise, and with its settings in a temporary folder.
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
# The probe that tells when a window has painted (see scripts/lib/x11.sh).
export TRAVIK_X11_PAINTED="${TRAVIK_X11_PAINTED:-$PWD/$build_dir/tests/e2e/travik_x11_painted}"
editor=${2:-$build_dir/app/shell/DalviVPlusTravik}
minimal=${3:-$build_dir/tests/benchmarks/travik_minimal_window}

if [ $# -lt 2 ] && [ "${TRAVIK_BENCH_NO_BUILD:-0}" != 1 ]; then
    bash scripts/install-deps.sh
    [ -f "$build_dir/CMakeCache.txt" ] || bash scripts/build.sh
    cmake --build "$build_dir" --target DalviVPlusTravik travik_minimal_window travik_x11_painted
fi

for program in "$editor" "$minimal"; do
    [ -x "$program" ] || { echo "not built: $program" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/travik-idle.XXXXXX")
xvfb_pid=""
pids=()

cleanup()
{
    stop_processes "${pids[@]}" $xvfb_pid
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Room for three 1000 x 576 windows next to each other and a corner for the
# pointer (start_xvfb's screen holds only one).
screen_width=3200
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

names=(editor minimal minimal-2)

"$editor" >"$work/editor.log" 2>&1 &
pids+=($!)
editor_window=$(wait_for_window '^Dalvi V\+ Travik V1\.07$' 30)
[ -n "$editor_window" ] || fail "the editor opened no window: $(cat "$work/editor.log")"
xdotool windowmove --sync "$editor_window" 0 0

# The minimal windows share a title: each is moved out of the way before the next starts.
for i in 1 2; do
    "$minimal" >"$work/${names[$i]}.log" 2>&1 &
    pids+=($!)
    window=$(timeout 30 xdotool search --sync --onlyvisible --pid "${pids[$i]}" --name '^Minimal Window$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] || fail "the minimal program opened no window: $(cat "$work/${names[$i]}.log")"
    xdotool windowmove --sync "$window" $((1050 * i)) 0
done

xdotool mousemove --sync $((screen_width - 5)) $((screen_height - 5))

# Whatever start-up still has to do (first paints, the moves) is over by then.
sleep 5

# "<CPU ticks> <CPU ns> <context switches> <threads>" of process $1.
sample()
{
    local ticks ns=0 switches=0 threads=0 task
    # The fields after the command name, which is in brackets: utime is the 12th, stime the 13th.
    ticks=$(sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }')
    for task in /proc/"$1"/task/*; do
        ns=$((ns + $(awk '{ print $1 }' "$task/schedstat" 2>/dev/null || echo 0)))
        switches=$((switches + $(awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print n + 0 }' "$task/status" 2>/dev/null || echo 0)))
        threads=$((threads + 1))
    done
    echo "$ticks $ns $switches $threads"
}

for pid in "${pids[@]}"; do
    kill -0 "$pid" 2>/dev/null || fail "a program ended before the measurement"
done

for i in 0 1 2; do sample "${pids[$i]}" >"$work/${names[$i]}.start"; done
started=$EPOCHREALTIME
sleep "$seconds"
for i in 0 1 2; do sample "${pids[$i]}" >"$work/${names[$i]}.end"; done
ended=$EPOCHREALTIME

for i in 0 1 2; do
    kill -0 "${pids[$i]}" 2>/dev/null || fail "${names[$i]} ended during the measurement"
    paste -d' ' "$work/${names[$i]}.start" "$work/${names[$i]}.end" | sed "s/^/${names[$i]} /"
done >"$work/samples"

echo "display $DISPLAY, ${seconds} s idle, side by side, pointer outside every window"
awk -v s="$(awk -v a="$started" -v b="$ended" 'BEGIN { print b - a }')" '
{
    name[NR] = $1
    ticks[NR] = $6 - $2; ns[NR] = $7 - $3; switches[NR] = $8 - $4; threads[NR] = $9
}
END {
    printf "%-10s %10s %14s %7s %16s %8s\n", "", "CPU (ms)", "CPU (% core)", "ticks", "wake-ups per s", "threads"
    for (i = 1; i <= NR; ++i)
        printf "%-10s %10.1f %14.3f %7d %16.1f %8d\n", name[i], ns[i] / 1e6, 100 * ns[i] / 1e9 / s, ticks[i], switches[i] / s, threads[i]

    cpuLimit = ns[2] > ns[3] ? ns[2] : ns[3]
    wakeLimit = switches[2] > switches[3] ? switches[2] : switches[3]
    printf "editor / minimal: CPU %.2f, wake-ups %.2f; minimal-2 / minimal (chance): CPU %.2f, wake-ups %.2f\n", \
           ns[1] / ns[2], switches[1] / switches[2], ns[3] / ns[2], switches[3] / switches[2]
    printf "measured over %.1f s; goal: editor no higher than the minimal windows -> %s\n", s, \
           (ns[1] <= cpuLimit && switches[1] <= wakeLimit) ? "met" : "NOT met"
}' "$work/samples"
