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
# Idle, every JUCE window program wakes alike (each window's vertical-blank
# timer, 100 Hz under Xvfb), and which of three programs the scheduler favours
# depends on where it starts: the measurement runs in R rounds (default 3) of S
# seconds each, and each round starts the three programs afresh in another
# order, so that each takes every place once (first started, leftmost window).
# The goal is met when the editor's sum over the rounds is no higher than the
# higher of the two minimal windows' sums, for both CPU and wake-ups.
#
# The windows are placed next to each other on a screen wide enough for all
# three, and the pointer rests outside them, as when the user works in another
# program. Nothing is sent to any program while it is measured. The editor runs
# with the system's MIDI service unless TRAVIK_MIDI says otherwise, and with its
# settings in a temporary folder.
#
# usage: scripts/idle-bench.sh [S [EDITOR [MINIMAL]]]
#   EDITOR, MINIMAL          the programs (default: those in the build folder)
#   TRAVIK_IDLE_ROUNDS       R, the number of rounds (default 3)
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
# pointer.
screen_width=3200
screen_height=700
start_xvfb "$work" "${screen_width}x${screen_height}"

wait_for_single_instance_lock

mkdir -p "$work/settings"
export TRAVIK_SETTINGS_DIR="$work/settings"

names=(editor minimal minimal-2)
rounds=${TRAVIK_IDLE_ROUNDS:-3}
syscall_seconds=10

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

# Starts program $1 (an index into names) and puts its window at place $2;
# sets started_pid.
start_program()
{
    local name=${names[$1]} window
    if [ "$name" = editor ]; then
        wait_for_single_instance_lock
        "$editor" >"$work/$name.log" 2>&1 &
        started_pid=$!
        window=$(wait_for_window '^Dalvi V\+ Travik V1\.07$' 30 | head -n1)
        [ -n "$window" ] || fail "the editor opened no window: $(cat "$work/$name.log")"
    else
        # The minimal windows share a title: each is found by its process.
        "$minimal" >"$work/$name.log" 2>&1 &
        started_pid=$!
        window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$started_pid" --name '^Minimal Window$' 2>/dev/null | head -n1 || true)
        [ -n "$window" ] || fail "the minimal program opened no window: $(cat "$work/$name.log")"
    fi
    xdotool windowmove --sync "$window" $((1050 * $2)) 0
}

# Round $1: the three programs start in turn, program (place + round) mod 3 at
# each place, and do nothing for S seconds. Appends a line per program to
# $work/samples: "<round> <name> <place> <start sample> <end sample> <seconds>".
measure_round()
{
    local round=$1 place program started ended
    local -a round_pids=() order=()
    for place in 0 1 2; do
        program=$(((place + round) % 3))
        start_program "$program" "$place"
        round_pids[$program]=$started_pid
        order[$program]=$place
        pids+=("$started_pid")
    done
    xdotool mousemove --sync $((screen_width - 5)) $((screen_height - 5)) 2>/dev/null || true

    # Whatever start-up still has to do (first paints, the moves) is over by then.
    sleep 5

    for program in 0 1 2; do
        kill -0 "${round_pids[$program]}" 2>/dev/null || fail "${names[$program]} ended before the measurement"
    done
    for program in 0 1 2; do sample "${round_pids[$program]}" >"$work/$program.start"; done
    started=$EPOCHREALTIME
    sleep "$seconds"
    for program in 0 1 2; do sample "${round_pids[$program]}" >"$work/$program.end"; done
    ended=$EPOCHREALTIME

    for program in 0 1 2; do
        kill -0 "${round_pids[$program]}" 2>/dev/null || fail "${names[$program]} ended during the measurement"
        echo "$round ${names[$program]} ${order[$program]} $(cat "$work/$program.start") $(cat "$work/$program.end")" \
             "$(awk -v a="$started" -v b="$ended" 'BEGIN { print b - a }')"
    done >>"$work/samples"

    # The system calls of the editor and of a minimal window, counted side by
    # side by strace, show what each does when it wakes (an X round trip is a
    # writev and a recvmsg). strace slows both alike: this comes after the
    # measurement above.
    if [ "$round" -eq $((rounds - 1)) ] && command -v strace >/dev/null; then
        local -a strace_pids=()
        for program in 0 1; do
            timeout -s INT "$syscall_seconds" strace -f -c -o "$work/${names[$program]}.syscalls" \
                -p "${round_pids[$program]}" >/dev/null 2>&1 &
            strace_pids+=($!)
        done
        for job in "${strace_pids[@]}"; do wait "$job" 2>/dev/null || true; done
    fi

    stop_processes "${round_pids[@]}"
    pids=()
}

: >"$work/samples"
for ((round = 0; round < rounds; ++round)); do
    measure_round "$round"
done

echo "display $DISPLAY, $rounds rounds of ${seconds} s idle, side by side, pointer outside every window"
awk '
{
    # round name place | ticks ns switches threads (start) | (end) | seconds
    r = $1; n = $2
    ticks = $8 - $4; ns = $9 - $5; switches = $10 - $6; s = $12
    key = r SUBSEP n
    roundNs[key] = ns; roundSwitches[key] = switches; roundSeconds[key] = s; place[key] = $3
    totalNs[n] += ns; totalSwitches[n] += switches; totalTicks[n] += ticks; totalSeconds[n] += s
    threads[n] = $11
    if (r + 1 > rounds) rounds = r + 1
}
END {
    split("editor minimal minimal-2", names, " ")
    printf "%-6s %-10s %6s %10s %14s %16s\n", "round", "", "place", "CPU (ms)", "CPU (% core)", "wake-ups per s"
    for (r = 0; r < rounds; ++r)
    {
        for (i = 1; i <= 3; ++i)
        {
            key = r SUBSEP names[i]
            printf "%-6d %-10s %6d %10.1f %14.3f %16.1f\n", r + 1, names[i], place[key] + 1, roundNs[key] / 1e6, \
                   100 * roundNs[key] / 1e9 / roundSeconds[key], roundSwitches[key] / roundSeconds[key]
        }
        printf "%-6s editor / minimal: CPU %.2f, wake-ups %.2f\n", "", roundNs[r SUBSEP "editor"] / roundNs[r SUBSEP "minimal"], \
               roundSwitches[r SUBSEP "editor"] / roundSwitches[r SUBSEP "minimal"]
    }

    print ""
    printf "%-10s %10s %14s %7s %16s %8s\n", "all rounds", "CPU (ms)", "CPU (% core)", "ticks", "wake-ups per s", "threads"
    for (i = 1; i <= 3; ++i)
    {
        n = names[i]
        printf "%-10s %10.1f %14.3f %7d %16.1f %8d\n", n, totalNs[n] / 1e6, 100 * totalNs[n] / 1e9 / totalSeconds[n], \
               totalTicks[n], totalSwitches[n] / totalSeconds[n], threads[n]
    }

    # Two copies of the same program differ by chance alone: the difference
    # between the minimal windows is how finely this run can tell programs apart.
    cpuLimit = totalNs["minimal"] > totalNs["minimal-2"] ? totalNs["minimal"] : totalNs["minimal-2"]
    wakeLimit = totalSwitches["minimal"] > totalSwitches["minimal-2"] ? totalSwitches["minimal"] : totalSwitches["minimal-2"]
    cpuChance = cpuLimit - (totalNs["minimal"] + totalNs["minimal-2"] - cpuLimit)
    wakeChance = wakeLimit - (totalSwitches["minimal"] + totalSwitches["minimal-2"] - wakeLimit)
    printf "editor / minimal: CPU %.3f, wake-ups %.3f; minimal-2 / minimal (chance): CPU %.3f, wake-ups %.3f\n", \
           totalNs["editor"] / totalNs["minimal"], totalSwitches["editor"] / totalSwitches["minimal"], \
           totalNs["minimal-2"] / totalNs["minimal"], totalSwitches["minimal-2"] / totalSwitches["minimal"]
    printf "measured over %d x %.1f s\n", rounds, totalSeconds["editor"] / rounds
    strict = totalNs["editor"] <= cpuLimit && totalSwitches["editor"] <= wakeLimit
    withinChance = totalNs["editor"] <= cpuLimit + cpuChance && totalSwitches["editor"] <= wakeLimit + wakeChance
    printf "goal: editor no higher than the minimal windows -> %s\n", \
           strict ? "met" : withinChance ? "met within chance (above the higher minimal window by less than the two minimal windows differ)" : "NOT met"
}' "$work/samples"

if [ -s "$work/editor.syscalls" ] && [ -s "$work/minimal.syscalls" ]; then
    echo
    echo "system calls in ${syscall_seconds} s (strace -f -c, last round, editor and minimal side by side)"
    printf "%-16s %10s %10s\n" "" editor minimal
    # strace -c rows: % time, seconds, usecs/call, calls, [errors,] syscall
    awk '
    FNR == 1 { ++file }
    $1 ~ /^[0-9.]+$/ && NF >= 5 && $NF != "total" { calls[$NF, file] += $4; names[$NF] = 1 }
    END {
        for (n in names)
            printf "%-16s %10d %10d\n", n, calls[n, 1], calls[n, 2]
    }' "$work/editor.syscalls" "$work/minimal.syscalls" | sort -k2,2nr -k1,1 | awk '
    { print; editor += $2; minimal += $3 }
    END { printf "%-16s %10d %10d\n", "all", editor, minimal }'
fi
