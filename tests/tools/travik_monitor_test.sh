#!/usr/bin/env bash
# travik monitor as a process: the simulated Dalvi V+ pressed from standard
# input, what is printed for each message, the end of input, Ctrl+C (SIGINT)
# ending it with status 0, and usage errors.
#
# usage: travik_monitor_test.sh TRAVIK
set -uo pipefail
source "$(dirname "$0")/../support/checks.sh"
# Job control: what runs in the background keeps SIGINT as it is.
set -m

travik=$(realpath "${1:?usage: $0 TRAVIK}")
work=$(mktemp -d "${TMPDIR:-/tmp}/travik-monitor.XXXXXX")
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; exec 3>&- 2>/dev/null; rm -rf "$work"' EXIT

tab=$'\t'
tsv() { local IFS=$'\t'; echo "$*"; }

# ------------------------------------------------------------------------------
# Presses piped in: each message, decoded, with its button; status 0 at the end.
cases=(
    # standard input|options|expected lines after the header (| between lines)
    "1||$(tsv "Note On" 1 40 127 1 "E(2)" MCP "90 28 7F")|$(tsv "Note Off" 1 40 0 1 "E(2)" MCP "90 28 00")"
    "9||$(tsv "Note On" 1 60 127 9 "C(4)" MCP "90 3C 7F")|$(tsv "Note Off" 1 60 0 9 "C(4)" MCP "90 3C 00")"
    "29|--mode Logic|$(tsv "Note On" 1 96 127 29 Up "Logic Pro" "90 60 7F")|$(tsv "Note Off" 1 96 0 29 Up "Logic Pro" "90 60 00")"
    "29|--mode 3|$(tsv CC 1 15 13 "" "" "" "B0 0F 0D")|$(tsv HUI 1 47 "zone 13 port 4 down" 29 Up HUI "B0 2F 44")|$(tsv CC 1 15 13 "" "" "" "B0 0F 0D")|$(tsv HUI 1 47 "zone 13 port 4 up" 29 Up HUI "B0 2F 04")"
    "mode HUI\n1|--mode 1|$(tsv CC 1 15 11 "" "" "" "B0 0F 0B")|$(tsv HUI 1 47 "zone 11 port 2 down" "" "" "" "B0 2F 42")|$(tsv CC 1 15 11 "" "" "" "B0 0F 0B")|$(tsv HUI 1 47 "zone 11 port 2 up" "" "" "" "B0 2F 02")"
    "||"
)
for row in "${cases[@]}"; do
    IFS='|' read -r input options expected_rest <<<"$row"
    expected="$(tsv message channel number value button name mode bytes)"
    [ -n "$expected_rest" ] && expected+=$'\n'"${expected_rest//|/$'\n'}"
    # shellcheck disable=SC2086 # the options are words
    actual=$(printf "$input${input:+\\n}" | "$travik" monitor --simulate $options --format tsv 2>"$work/err")
    status=$?
    check "monitor --simulate $options <<< \"$input\"" "$expected" "$actual"
    check "monitor --simulate $options <<< \"$input\": status" "0" "$status"
    check "monitor --simulate $options <<< \"$input\": standard error" "" "$(cat "$work/err")"
done

# The text format names the button and the mode.
check "text format" "Note On    ch 1   96  127                 button 29  C(7)  (MCP)" \
    "$(echo 29 | "$travik" monitor --simulate | head -1)"

# A slow device: the end of input waits for every press to come back.
check "the presses of a slow device all come back" "4" \
    "$(echo 1 2 | TRAVIK_SIM_LATENCY=300 "$travik" monitor --simulate | wc -l | tr -d ' ')"

# A flood from a pipe: 10,000 messages as fast as the pipe brings them (one
# button, and buttons 1 to 50 in turn). The device waits for the monitor, so
# every message is printed, in order, and nothing is lost.
for presses in "yes 1 | head -5000" "seq 0 4999 | awk '{ print \$1 % 50 + 1 }'"; do
    bash -c "$presses" | "$travik" monitor --simulate --format tsv >"$work/out" 2>"$work/err"
    status=$?
    check "a flood from a pipe ($presses): status" "0" "$status"
    check "a flood from a pipe ($presses): every message printed" "10000" "$(tail -n +2 "$work/out" | grep -vc '^lost')"
    check "a flood from a pipe ($presses): nothing lost" "" "$(grep '^lost' "$work/out"; cat "$work/err")"
done
check "a flood from a pipe: the last press is the last line" "$(tsv "Note Off" 1 73 0 50 "C#(5)" MCP "90 49 00")" \
    "$(tail -1 "$work/out")"

# A device that does not wait (pressed from a file as fast as it is read, on
# the virtual bus): every message is printed or counted as lost, where it was
# lost and at the end, and the status says whether any was.
seq 0 4999 | awk '{ print $1 % 50 + 1 }' >"$work/presses"
TRAVIK_MIDI=simulated TRAVIK_SIM_PRESSES="$work/presses" "$travik" monitor --port "Dalvi V+" --format tsv \
    </dev/null >"$work/out" 2>"$work/err" &
pid=$!
# Every press printed or counted as lost; checked below when not within 20 s.
all_accounted()
{
    local accounted
    accounted=$(awk -F '\t' 'NR > 1 { n += ($1 == "lost") ? $4 : 1 } END { print n + 0 }' "$work/out")
    echo "$accounted of 10000 messages accounted for"
    [ "$accounted" -ge 10000 ]
}
wait_until 20 "every message printed or counted as lost" all_accounted || true
kill -INT "$pid"
status=0
wait "$pid" || status=$?
pid=""
shown=$(tail -n +2 "$work/out" | grep -vc '^lost')
lost=$(awk -F '\t' '$1 == "lost" { n += $4 } END { print n + 0 }' "$work/out")
echo "a device that does not wait: $shown of 10000 messages shown, $lost lost"
check "a device that does not wait: every message shown or counted" "10000" "$((shown + lost))"
if [ "$lost" -gt 0 ]; then
    check "a device that does not wait: status" "1" "$status"
    check "a device that does not wait: standard error" "Listening to Dalvi V+ (Ctrl+C ends)
travik: $lost of 10000 messages from the device were lost: they came faster than they could be kept" "$(cat "$work/err")"
else
    check "a device that does not wait: status" "0" "$status"
fi

# Lines ended by CR LF, as an editor on Windows writes them.
out=$(printf '1\r\n2\r\n' | "$travik" monitor --simulate 2>"$work/err")
check "CR LF lines: status" "0" "$?"
check "CR LF lines: both pressed" "4" "$(wc -l <<<"$out" | tr -d ' ')"

# A word that names no button is said, the others are pressed, the status is 1.
out=$(printf '1 x 51\n' | "$travik" monitor --simulate 2>"$work/err")
check "a bad button: status" "1" "$?"
check "a bad button: the good one is pressed" "2" "$(wc -l <<<"$out" | tr -d ' ')"
check "a bad button: what is wrong" "travik: not a button: x (buttons are 1 to 50)
travik: not a button: 51 (buttons are 1 to 50)" "$(cat "$work/err")"

# A port that is not there: status 1 and why.
check "no such port" "travik: Nope: no MIDI input of this device" \
    "$(TRAVIK_MIDI=simulated "$travik" monitor --port Nope </dev/null 2>&1)"
TRAVIK_MIDI=simulated "$travik" monitor --port Nope </dev/null >/dev/null 2>&1
check "no such port: status" "1" "$?"

# ------------------------------------------------------------------------------
# Usage errors: status 2.
"$travik" monitor --simulate --port "Dalvi V+" </dev/null >/dev/null 2>&1
check "--port and --simulate" "2" "$?"
"$travik" monitor --simulate --format csv </dev/null >/dev/null 2>&1
check "--format csv" "2" "$?"
"$travik" monitor --simulate extra </dev/null >/dev/null 2>&1
check "an operand" "2" "$?"

# ------------------------------------------------------------------------------
# Ctrl+C: standard input stays open (a FIFO held by this script), a press is
# printed, then SIGINT ends travik with status 0.
# Succeeds once the monitor's output has a line matching $1, or it has ended.
printed_or_ended()
{
    grep -q "$1" "$work/out" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || return 0
    tail -1 "$work/out" 2>/dev/null
    return 1
}

for mode in simulate port; do
    rm -f "$work/out" "$work/fifo"
    mkfifo "$work/fifo"
    if [ $mode = simulate ]; then
        "$travik" monitor --simulate --format tsv <"$work/fifo" >"$work/out" 2>"$work/err" &
    else
        # The virtual bus: nothing presses, the monitor just waits.
        TRAVIK_MIDI=simulated "$travik" monitor --port "Dalvi V+" --format tsv <"$work/fifo" >"$work/out" 2>"$work/err" &
    fi
    pid=$!
    exec 3>"$work/fifo"
    [ $mode = simulate ] && echo 50 >&3

    want=$([ $mode = simulate ] && echo "^Note On${tab}.*${tab}50${tab}" || echo "^message")
    # Checked below when not within 20 s, or when the monitor ended first.
    wait_until 20 "the monitor's first line ($mode)" printed_or_ended "$want" || true

    kill -INT "$pid"
    status=0
    wait "$pid" || status=$?
    pid=""
    exec 3>&-

    check "SIGINT ($mode): status" "0" "$status"
    check "SIGINT ($mode): printed before it" "1" "$(grep -c "$want" "$work/out")"
    [ $mode = port ] && check "SIGINT ($mode): says what it listens to" "Listening to Dalvi V+ (Ctrl+C ends)" "$(cat "$work/err")"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all monitor checks passed"
