#!/usr/bin/env bash
# travik as a process whose standard output or error is a pipe that closes in the
# middle of a firmware upload: a write to it must fail as a write, never end the
# upload (SIGPIPE would end it at once, with the device erased or half written).
#
#   ... 2>&1 | head -2          head goes after the first two progress lines
#   ... 2>&1 >out | head -1     only standard error goes; the result is still told
#   ... 2>&1 >out | tee log     Ctrl+C ends tee, and travik, holding the signal
#                               for the upload, writes its notice into the closed
#                               pipe; it must finish, with the upload's status 0
#   ... 2>&1 | tee log          the same with standard output lost as well: the
#                               upload finishes, the status is 1 (its result could
#                               not be told)
#
# The simulated device answers at its default latency, which makes the upload of
# 24 blocks take some seconds; travik prints the digest of what it holds.
#
# usage: travik_pipes_test.sh TRAVIK
set -uo pipefail
# Job control: the pipeline in the background is a process group of its own, as
# a terminal's foreground job is, and keeps SIGINT as it is.
set -m
travik=$(realpath "${1:?usage: $0 TRAVIK}")
work=$(mktemp -d "${TMPDIR:-/tmp}/travik-pipes.XXXXXX")
group=""
trap '[ -n "$group" ] && kill -KILL -- "-$group" 2>/dev/null; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; for f in out log; do [ -s "$work/$f" ] && { echo "--- $f:" >&2; cat "$work/$f" >&2; }; done; exit 1; }

# shellcheck source=scripts/lib/wait.sh
source "$(dirname "$0")/../../scripts/lib/wait.sh"

# Whole blocks, so the digest of the image and of what the device holds agree.
head -c $((24 * 512)) /dev/urandom >"$work/image.bin"
digest=$(sha256sum "$work/image.bin" | cut -d' ' -f1)
upgrade=("$travik" firmware upgrade "$work/image.bin" --simulate)

# Waits up to 60 s for the file $1 (travik's status) and sets status from it.
status_of() {
    wait_until 60 "travik's status" file_filled "$1" || fail "travik has not ended within 60 s"
    status=$(cat "$1")
}

device_holds_the_image() {
    grep -q '^Your firmware has been upgraded!$' "$work/out" || fail "$1: the upload did not finish"
    grep -q "^sha256 $digest" "$work/out" || fail "$1: the device holds something else: $(grep sha256 "$work/out")"
}

echo "== 2>&1 | head -2"
rm -f "$work/status"
{ "${upgrade[@]}" 2>&1; echo $? >"$work/status"; } | head -2 >/dev/null
status_of "$work/status"
[ "$status" -ne 141 ] || fail "head -2: travik was ended by SIGPIPE"
[ "$status" -eq 1 ] || fail "head -2: travik ended with status $status, not 1 (its output was lost)"

echo "== 2>&1 >out | head -1"
rm -f "$work/status" "$work/out"
{ "${upgrade[@]}" 2>&1 >"$work/out"; echo $? >"$work/status"; } | head -1 >/dev/null
status_of "$work/status"
[ "$status" -eq 0 ] || fail "head -1: travik ended with status $status, not the upload's 0"
device_holds_the_image "head -1"

for stdout in file pipe; do
    echo "== Ctrl+C on 2>&1 $([ $stdout = file ] && echo '>out ')| tee log"
    rm -f "$work/status" "$work/out" "$work/log"
    if [ $stdout = file ]; then
        { "${upgrade[@]}" 2>&1 >"$work/out"; echo $? >"$work/status"; } | tee "$work/log" >/dev/null &
    else
        { "${upgrade[@]}" 2>&1; echo $? >"$work/status"; } | tee "$work/log" >/dev/null &
    fi
    group=$(jobs -p %%)

    # Into the blocks: "Installing..." once the erase is done.
    wait_until 60 "the upload to reach its blocks (\"Installing\")" grep -qs Installing "$work/log" \
        || fail "the upload did not reach its blocks"

    # What the terminal does on Ctrl+C: SIGINT to the whole foreground job.
    kill -INT -- "-$group" || fail "SIGINT reached nothing"
    status_of "$work/status"
    wait 2>/dev/null
    group=""

    if [ $stdout = file ]; then
        [ "$status" -eq 0 ] || fail "tee: travik ended with status $status, not the upload's 0"
        device_holds_the_image "tee"
    else
        [ "$status" -eq 1 ] || fail "tee: travik ended with status $status, not 1 (its output was lost)"
    fi
done

echo "PASS"
