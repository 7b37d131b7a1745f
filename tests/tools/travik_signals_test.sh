#!/usr/bin/env bash
# travik as a process receiving the signals that ask a program to end, in the
# middle of a firmware upload to the simulated device: SIGINT, SIGTERM, SIGHUP,
# SIGQUIT. Each one must let the upload finish (the device gets the whole image
# and its reset), be answered once on standard error with the time the upload
# still takes, and leave travik's status that of the upload: 0.
#
# The simulated bootloader answers each packet TRAVIK_SIM_LATENCY ms late, which
# makes the upload of 24 blocks take a few seconds: long enough to land a signal
# in it.
#
# The Windows build runs it under Wine, which turns SIGINT into the console's
# Ctrl+C for the program (its console control handler); Windows has no other of
# these signals. Its other console events (Ctrl+Break, the console window's
# closing, log-off and shut-down, which come to the program as SIGTERM) are sent
# by a helper program, as the console host sends them.
#
# usage: travik_signals_test.sh [--run-with RUNNER] [--console-event SENDER] TRAVIK [SIGNAL...]
#   RUNNER   what runs travik (scripts/windows/wine-run.sh); it must exec it
#   SENDER   tests/windows/console_event.cpp, run by RUNNER; the SIGNALs are
#            then the console's events BREAK, CLOSE, LOGOFF and SHUTDOWN
#   SIGNAL   the signals to send (default: INT TERM HUP QUIT)
set -uo pipefail
# Job control: what runs in the background keeps SIGINT and SIGQUIT as they
# are, instead of having them ignored.
set -m

runner=()
if [ "${1:-}" = --run-with ]; then
    runner=(bash "$(realpath "${2:?usage: $0 [--run-with RUNNER] [--console-event SENDER] TRAVIK [SIGNAL...]}")")
    shift 2
fi
sender=""
if [ "${1:-}" = --console-event ]; then
    sender=$(realpath "${2:?usage: $0 [--run-with RUNNER] [--console-event SENDER] TRAVIK [SIGNAL...]}")
    shift 2
fi
travik=$(realpath "${1:?usage: $0 [--run-with RUNNER] [--console-event SENDER] TRAVIK [SIGNAL...]}")
shift
signals=("$@")
[ ${#signals[@]} -gt 0 ] || signals=(INT TERM HUP QUIT)
work=$(mktemp -d "${TMPDIR:-/tmp}/travik-signals.XXXXXX")
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; exec 3>&- 2>/dev/null; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; [ -s "$work/err" ] && { echo "--- stderr:" >&2; cat "$work/err" >&2; }; exit 1; }

# shellcheck source=scripts/lib/wait.sh
source "$(dirname "$0")/../../scripts/lib/wait.sh"
travik_ended() { ! kill -0 "$pid" 2>/dev/null || { echo "travik (pid $pid) runs"; return 1; }; }

# Sends $1 to travik; `taken` is the signal travik takes it for.
send() {
    if [ -z "$sender" ]; then
        taken="SIG$1"
        kill -"$1" "$pid" 2>/dev/null
    else
        taken=SIGTERM
        "${runner[@]}" "$sender" "$(basename "$travik")" "${1,,}" >/dev/null
    fi
}

# Waits up to $1 seconds for travik to end, failing with $2 if it does not; sets
# status to its exit status.
wait_ended() {
    wait_until "$1" "travik to end" travik_ended || fail "$2"
    status=0
    wait "$pid" || status=$?
    pid=""
}

# 24 blocks of a valid image for the Dalvi V+; the simulated bootloader keeps it
# and travik prints its digest once the upload has ended.
head -c $((24 * 512)) /dev/urandom >"$work/image.bin"
expected="sha256 $(sha256sum "$work/image.bin" | cut -d' ' -f1) $((24 * 512))"

in_the_blocks()
{
    grep -q 'Installing' "$work/err" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || fail "travik ended before the blocks began"
    tail -c 200 "$work/err" 2>/dev/null
    return 1
}

for signal in "${signals[@]}"; do
    echo "== $signal during the upload"
    rm -f "$work/out" "$work/err"
    TRAVIK_SIM_LATENCY=60 "${runner[@]}" "$travik" firmware upgrade "$work/image.bin" --simulate >"$work/out" 2>"$work/err" &
    pid=$!

    # Into the blocks: the progress line says "Installing..." once the erase is done.
    wait_until 60 "the upload to reach its blocks (\"Installing\")" in_the_blocks \
        || fail "the upload did not reach its blocks"

    send "$signal" || fail "$signal reached no travik"
    sleep 0.3
    send "$signal" || true # a second one is held as well, and said nothing more

    # The upload takes a few seconds more; a travik that hangs once it is done
    # fails here rather than at the test's time-out.
    wait_ended 60 "$signal: travik has not ended 60 s after it"

    [ $status -eq 0 ] || fail "$signal: travik ended with status $status, not the upload's 0"
    grep -q '^Your firmware has been upgraded!$' "$work/out" || fail "$signal: the upload did not finish"
    grep -qx "$expected" "$work/out" || fail "$signal: the device holds something else: $(grep sha256 "$work/out")"
    [ "$(grep -c "$taken: finishing the firmware upload first, about [0-9]* s more" "$work/err")" -eq 1 ] \
        || fail "$signal: not said exactly once that the upload finishes first"
done

# With nothing running that must finish, a console's event ends travik at once,
# with the status a SIGTERM gives on Windows: 128 + 15. travik monitor waits for
# presses, on an input held open here; its header line says it runs.
if [ -n "$sender" ]; then
    monitor_started()
    {
        [ -s "$work/out" ] && return 0
        kill -0 "$pid" 2>/dev/null || fail "travik monitor ended by itself"
        echo "no output yet"
        return 1
    }
    mkfifo "$work/presses"
    for signal in "${signals[@]}"; do
        echo "== $signal with nothing running"
        rm -f "$work/out" "$work/err"
        "${runner[@]}" "$travik" monitor --simulate --format tsv <"$work/presses" >"$work/out" 2>"$work/err" &
        pid=$!
        exec 3>"$work/presses"

        wait_until 60 "travik monitor's first line" monitor_started || fail "travik monitor did not start"

        send "$signal" || fail "$signal reached no travik"
        # Its input stays open until it has ended: it must end by the event.
        wait_ended 30 "$signal: travik monitor has not ended 30 s after it"
        exec 3>&-
        [ $status -eq 143 ] || fail "$signal: travik monitor ended with status $status, not 143"
    done
fi

echo "PASS"
