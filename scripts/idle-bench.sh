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
# depends on where it starts: the measurement runs in R rounds (default 10) of S
# seconds each, and each round starts the three programs afresh in another
# order, so that each takes every place in turn (first started, leftmost window).
# Round by round, the two minimal windows show how far chance alone moves a
# program: the goal is met when, for both CPU and wake-ups, the editor's mean
# excess over the minimal windows is within twice the standard error that
# chance gives (see the verdict below).
#
# The windows are placed next to each other on a screen wide enough for all
# three, the pointer rests outside them and the keyboard focus is on none of
# them, as when the user works in another program. Nothing is sent to any
# program while it is measured. The editor runs with the system's MIDI service
# unless TRAVIK_MIDI says otherwise, and with its settings in a temporary
# folder.
#
# Time on a CPU and context switches depend on the scheduler as much as on the
# program. What each program itself does while idle is counted apart from
# that: the system calls of the editor and a minimal window (strace, in the last
# round), and the instructions each executes, side by side under callgrind, with
# the timers whose callbacks ran.
#
# With TRAVIK_IDLE_MINIMISED=1 the three windows are minimised instead, under a
# window manager (openbox), as when the user has put them away.
#
# With TRAVIK_IDLE_LISTENING=1 the editor runs connected to the simulated
# Dalvi V+ (TRAVIK_MIDI=simulated, TRAVIK_CONNECT), its input open, hearing
# nothing: listening must cost nothing while no button is pressed.
#
# usage: scripts/idle-bench.sh [S [EDITOR [MINIMAL]]]
#   EDITOR, MINIMAL          the programs (default: those in the build folder)
#   TRAVIK_IDLE_ROUNDS       R, the number of rounds (default 10)
#   TRAVIK_IDLE_CALLGRIND    seconds counted under callgrind (default 30, 0: none)
#   TRAVIK_IDLE_LISTENING=1  the editor connected to the simulated device, listening
#   TRAVIK_IDLE_MINIMISED=1  the windows minimised (under openbox) rather than unfocused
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

load_build_info "$build_dir/generated/TravikVersion.sh"

begin_session travik-idle
pids=()
stop_at_exit 'pids[@]'

# Room for three 1000 x 576 windows next to each other and a corner for the
# pointer. No window manager: the measurement wants the keyboard focus on the
# root window, on none of the programs, and a window manager gives it to a
# window of its choosing (and adds its own wake-ups to the machine's).
screen_width=3200
screen_height=700
start_xvfb "$work" "${screen_width}x${screen_height}"
minimised=${TRAVIK_IDLE_MINIMISED:-0}
[ "$minimised" != 1 ] || start_window_manager "$work"
# xwininfo gives the id in hexadecimal, xdotool in decimal.
root_window=$(($(xwininfo -root | awk '/Window id:/ { print $4 }')))

wait_for_single_instance_lock

mkdir -p "$work/settings"
export TRAVIK_SETTINGS_DIR="$work/settings"

names=(editor minimal minimal-2)
rounds=${TRAVIK_IDLE_ROUNDS:-10}
callgrind_seconds=${TRAVIK_IDLE_CALLGRIND:-30}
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

# The per-thread wake-ups of process $1, one line per thread: "<name> <context switches>".
sample_threads()
{
    local task
    for task in /proc/"$1"/task/*; do
        printf '%s %s\n' "$(tr ' ' _ <"$task/comm" 2>/dev/null || echo gone)" \
            "$(awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print n + 0 }' "$task/status" 2>/dev/null || echo 0)"
    done
}

# Starts program $1 (an index into names) and puts its window at place $2;
# sets started_pid and appends the window to shown_windows. Whatever the array launcher holds comes before the program.
launcher=()
window_timeout=30
editor_env=()
if [ "${TRAVIK_IDLE_LISTENING:-0}" = 1 ]; then
    editor_env=(env TRAVIK_MIDI=simulated "TRAVIK_CONNECT=Dalvi V+")
    echo "The editor listens to the simulated Dalvi V+ (its input open, nothing pressed)."
fi
start_program()
{
    local name=${names[$1]} window
    if [ "$name" = editor ]; then
        wait_for_single_instance_lock
        "${editor_env[@]}" "${launcher[@]}" "$editor" >"$work/$name.log" 2>&1 &
        started_pid=$!
        window=$(first_window "$main_pattern" "$window_timeout")
        [ -n "$window" ] || fail "the editor opened no window: $(cat "$work/$name.log")"
    else
        # The minimal windows share a title: each is found by its process.
        "${launcher[@]}" "$minimal" >"$work/$name.log" 2>&1 &
        started_pid=$!
        wait_until "$window_timeout" "the minimal program's window" minimal_window "$started_pid" \
            || fail "the minimal program opened no window: $(cat "$work/$name.log")"
        window=$seen
    fi
    xdotool windowmove --sync "$window" $((1050 * $2)) 0
    shown_windows+=("$window")
}
shown_windows=()

minimal_window() { xdotool search --onlyvisible --pid "$1" --name '^Minimal Window$' 2>/dev/null | head -n1 | grep .; }

# Minimised, the windows cannot hold the focus, wherever the window manager puts it.
focus_is_on_the_root()
{
    if [ "$minimised" = 1 ]; then
        local window
        for window in "${shown_windows[@]}"; do
            xprop -id "$window" WM_STATE 2>/dev/null | grep -q 'window state: Iconic' || return 1
        done
        return 0
    fi
    [ "$(xdotool getwindowfocus)" = "$root_window" ]
}

# Rests the pointer in a corner outside every window and gives the keyboard
# focus to the root window. Without a window manager a program that shows a
# window may keep the focus, and JUCE asks the X server every 1.7 s whether the
# window of the active program is minimised: with the focus on the root window,
# as when the user works in another program, none of them is the active one.
leave_the_windows()
{
    xdotool mousemove --sync $((screen_width - 5)) $((screen_height - 5)) 2>/dev/null || true
    if [ "$minimised" = 1 ]; then
        wait_until 5 "the windows to be minimised" windows_minimised || exit 1
    else
        wait_until 5 "the root window to take the focus" root_focused || exit 1
    fi
}

# Succeeds when every window is minimised; minimises them otherwise.
windows_minimised()
{
    focus_is_on_the_root && return 0
    local window
    echo "not all of ${shown_windows[*]} are minimised"
    for window in "${shown_windows[@]}"; do xdotool windowminimize --sync "$window" 2>/dev/null || true; done
    return 1
}

# Succeeds when the root window has the focus; gives it the focus otherwise.
root_focused()
{
    focus_is_on_the_root && return 0
    echo "focus on $(xdotool getwindowfocus 2>/dev/null)"
    xdotool windowfocus --sync "$root_window" 2>/dev/null || true
    return 1
}

# Round $1: the three programs start in turn, program (place + round) mod 3 at
# each place, and do nothing for S seconds. Appends a line per program to
# $work/samples: "<round> <name> <place> <start sample> <end sample> <seconds>".
measure_round()
{
    local round=$1 place program started ended
    local -a round_pids=() order=()
    shown_windows=()
    for place in 0 1 2; do
        program=$(((place + round) % 3))
        start_program "$program" "$place"
        round_pids[$program]=$started_pid
        order[$program]=$place
        pids+=("$started_pid")
    done
    leave_the_windows

    # Whatever start-up still has to do (first paints, the moves) is over by then.
    sleep 5

    for program in 0 1 2; do
        kill -0 "${round_pids[$program]}" 2>/dev/null || fail "${names[$program]} ended before the measurement"
    done
    for program in 0 1 2; do sample "${round_pids[$program]}" >"$work/$program.start"; done
    for program in 0 1; do sample_threads "${round_pids[$program]}" >"$work/$program.threads.start"; done
    started=$EPOCHREALTIME
    sleep "$seconds"
    for program in 0 1 2; do sample "${round_pids[$program]}" >"$work/$program.end"; done
    for program in 0 1; do sample_threads "${round_pids[$program]}" >"$work/$program.threads.end"; done
    ended=$EPOCHREALTIME
    focus_is_on_the_root || fail "a window took the focus during the measurement"

    for program in 0 1 2; do
        kill -0 "${round_pids[$program]}" 2>/dev/null || fail "${names[$program]} ended during the measurement"
        echo "$round ${names[$program]} ${order[$program]} $(cat "$work/$program.start") $(cat "$work/$program.end")" \
             "$(awk -v a="$started" -v b="$ended" 'BEGIN { print b - a }')"
    done >>"$work/samples"

    # "<name> <thread> <context switches>" per thread of the editor and a
    # minimal window; threads of one name are added up.
    for program in 0 1; do
        paste -d' ' "$work/$program.threads.start" "$work/$program.threads.end" \
            | awk -v n="${names[$program]}" '$1 == $3 { d[$1] += $4 - $2 } END { for (t in d) print n, t, d[t] }'
    done >>"$work/threads"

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

# The instructions the editor and a minimal window execute while idle, counted
# side by side by callgrind once both have settled, and the timers whose
# callbacks ran meanwhile. Unlike time on a CPU this does not depend on the
# scheduler: it is the work each program does. Sets counted (a line of results
# per program) or leaves it empty when valgrind is not installed.
counted=()
count_instructions()
{
    command -v valgrind >/dev/null && command -v callgrind_control >/dev/null || return 0
    local program pid file total timers
    local -a counted_pids=() totals=()
    shown_windows=()
    window_timeout=300
    for program in 0 1; do
        launcher=(valgrind --tool=callgrind --instr-atstart=no "--callgrind-out-file=$work/${names[$program]}.callgrind")
        start_program "$program" "$program"
        counted_pids+=("$started_pid")
        pids+=("$started_pid")
    done
    launcher=()
    window_timeout=30
    leave_the_windows
    sleep 10

    for pid in "${counted_pids[@]}"; do callgrind_control --instr=on "$pid" >/dev/null 2>&1; done
    sleep "$callgrind_seconds"
    for pid in "${counted_pids[@]}"; do callgrind_control --dump "$pid" >/dev/null 2>&1; done
    focus_is_on_the_root || fail "a window took the focus while instructions were counted"
    stop_processes "${counted_pids[@]}"
    pids=()

    for program in 0 1; do
        file="$work/${names[$program]}.callgrind.1"
        [ -s "$file" ] || fail "callgrind wrote no counts for ${names[$program]}"
        total=$(awk '/^summary:/ { print $2 }' "$file")
        # Lines name a function as "file:function" or "???:function".
        timers=$(callgrind_annotate --threshold=100 "$file" 2>/dev/null | grep -o '[^ ]*::timerCallback()' \
                     | sed -E 's/^.*[^:]:([^:])/\1/; s/^juce:://; s/::timerCallback\(\)$//' | sort -u | paste -sd' ' - || true)
        totals[$program]=$total
        counted+=("$(printf "%-10s %14d  %s" "${names[$program]}" "$total" "${timers:-none}")")
    done
    counted+=("$(awk -v e="${totals[0]}" -v m="${totals[1]}" 'BEGIN { printf "editor / minimal: %.4f", e / m }')")
}

: >"$work/samples"
: >"$work/threads"
for ((round = 0; round < rounds; ++round)); do
    measure_round "$round"
done
[ "$callgrind_seconds" -gt 0 ] && count_instructions

echo "display $DISPLAY, $rounds rounds of ${seconds} s idle, side by side, pointer outside every window," \
     "$([ "$minimised" = 1 ] && echo "windows minimised" || echo "focus on none")"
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

    printf "editor / minimal: CPU %.3f, wake-ups %.3f; minimal-2 / minimal: CPU %.3f, wake-ups %.3f\n", \
           totalNs["editor"] / totalNs["minimal"], totalSwitches["editor"] / totalSwitches["minimal"], \
           totalNs["minimal-2"] / totalNs["minimal"], totalSwitches["minimal-2"] / totalSwitches["minimal"]
    printf "measured over %d x %.1f s\n", rounds, totalSeconds["editor"] / rounds

    # Two copies of the same program differ by chance alone, and by how much
    # shows round by round: if chance moves each program by a log-variance v
    # in a round, log (minimal / minimal-2) has variance 2v, and the editor
    # against the geometric mean of the two minimal windows has 1.5v. The
    # editor is higher when its mean log excess over the rounds is beyond twice
    # the standard error that gives, sqrt (1.5v / rounds).
    for (r = 0; r < rounds; ++r)
    {
        e = r SUBSEP "editor"; m = r SUBSEP "minimal"; m2 = r SUBSEP "minimal-2"
        cpuExcess += log (roundNs[e] / sqrt (roundNs[m] * roundNs[m2]))
        cpuPair += log (roundNs[m] / roundNs[m2]) ^ 2
        wakeExcess += log (roundSwitches[e] / sqrt (roundSwitches[m] * roundSwitches[m2]))
        wakePair += log (roundSwitches[m] / roundSwitches[m2]) ^ 2
    }
    cpuExcess /= rounds; wakeExcess /= rounds
    cpuAllowed = 2 * sqrt (1.5 * cpuPair / rounds / 2 / rounds)
    wakeAllowed = 2 * sqrt (1.5 * wakePair / rounds / 2 / rounds)
    printf "editor against the minimal windows, mean over the rounds: CPU %+.1f %% (chance: up to %+.1f %%), wake-ups %+.1f %% (chance: up to %+.1f %%)\n", \
           100 * (exp (cpuExcess) - 1), 100 * (exp (cpuAllowed) - 1), 100 * (exp (wakeExcess) - 1), 100 * (exp (wakeAllowed) - 1)
    if (rounds < 5)
        print "(with fewer than 5 rounds the chance is barely known: the default is 10)"
    cpuHigher = cpuExcess > cpuAllowed
    wakeHigher = wakeExcess > wakeAllowed
    printf "goal: editor no higher than a minimal window, beyond chance -> %s\n", \
           cpuHigher || wakeHigher ? "NOT met (higher in " (cpuHigher ? (wakeHigher ? "CPU and wake-ups" : "CPU") : "wake-ups") ")" : "met"
}' "$work/samples"

# The wake-ups by thread, and the editor's against the goal: at most 10 a
# second in all its threads together (JUCE's timer thread alone wakes 10 times
# a second, whatever runs).
echo
echo "wake-ups per second by thread (all rounds)"
measured_seconds=$(awk '$2 == "editor" { s += $12 } END { print s }' "$work/samples")
awk -v s="$measured_seconds" '
{ w[$1 " " $2] += $3; all[$1] += $3 }
END {
    for (k in w) { split(k, p, " "); printf "%-10s %-20s %10.1f\n", p[1], p[2], w[k] / s }
    for (n in all) printf "%-10s %-20s %10.1f\n", n, "(all threads)", all[n] / s
}' "$work/threads" | sort -k1,1 -k3,3nr
awk -v s="$measured_seconds" '$1 == "editor" { n += $3 } END {
    printf "goal: the editor at most 10 wake-ups per second -> %s (%.1f)\n", n / s <= 10 ? "met" : "NOT met", n / s }' "$work/threads"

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

if [ ${#counted[@]} -gt 0 ]; then
    echo
    echo "instructions executed in ${callgrind_seconds} s (callgrind, editor and minimal side by side), and the timers that ran"
    printf "%s\n" "${counted[@]}"
elif [ "$callgrind_seconds" -gt 0 ]; then
    echo
    echo "(valgrind is not installed: no instruction count)"
fi
