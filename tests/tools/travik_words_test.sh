#!/usr/bin/env bash
# travik as a user of the editor speaks to it: modes numbered and named as the
# editor's Control Mode box shows them, message types as its Msg Type box shows
# them, every failure with its reason, and the upload's progress from 0 to 100 %.
set -uo pipefail
source "$(dirname "$0")/../support/checks.sh"
travik="$(realpath "$1")"
work="$(mktemp -d)"
trap 'chmod -R u+rwX "$work"; rm -rf "$work"' EXIT
cd "$work" || exit 1

# ------------------------------------------------------------------------------
# Modes: 1 to 4 in the editor's order, its names, the file's slugs, short forms.
modes=(
    # the mode's slug in a map file|the ways to name it
    "Mackie|1|MCP|mcp|Mackie|MACKIE|mackie control"
    "Logic|2|Logic Pro|logic pro|LOGIC|logic|lp|LP|logicpro"
    "Pro Tools|3|HUI|hui|Pro Tools|pro tools|PROTOOLS|protools|pro-tools|pt|PT"
    "User Defined|4|User Defined (MCP)|user defined (mcp)|User Defined|USER DEFINED|userdefined|ud|UD|user| 4 "
)
for row in "${modes[@]}"; do
    IFS='|' read -r -a names <<<"$row"
    slug="${names[0]}"
    for name in "${names[@]:1}"; do
        check "factory \"$name\"" "<map mode=\"$slug\"" "$("$travik" factory "$name" 2>&1 | sed -n 3p | grep -o '^<map mode="[^"]*"')"
        check "show \"$name\"" "mode: $slug" "$("$travik" show "$name" 2>&1 | head -1 | sed 's/ (.*//')"
        check "bytes \"$name\" is bytes \"$slug\"" "$("$travik" bytes "$slug")" "$("$travik" bytes "$name" 2>&1)"
        check "diff \"$name\" \"$slug\"" "0" "$("$travik" diff "$name" "$slug" >/dev/null 2>&1; echo $?)"
    done
done
# ... and says the mode the device decoded with the same number (it once said 3).
check "send --simulate takes and says the editor's number" "device decoded mode 4 (User Defined)" \
    "$("$travik" send 4 --simulate 2>&1 | sed -n 2p)"
check "send --simulate numbers every mode 1 to 4" "1 2 3 4" \
    "$(for mode in MCP Logic HUI ud; do "$travik" send "$mode" --simulate | sed -n 2p | cut -d' ' -f4; done | xargs)"

# 0 was once the first mode: it is refused rather than taken for another one.
for command in "factory 0" "bytes 0" "show 0" "diff 0 1" "diff 1 0" "send 0 --simulate" "factory 00" "show 5"; do
    # shellcheck disable=SC2086
    "$travik" $command >out.txt 2>err.txt
    result="$?|$(head -1 err.txt | sed 's/: modes are numbered.*//;s/^travik: no mode [0-9]*/no mode/')|$(grep -c 'modes are numbered 1 to 4' err.txt)|$(wc -c <out.txt)"
    check "travik $command is a usage error" "2|no mode|1|0" "$result"
done
check "a file named like a number is still a file" "OK" "$("$travik" factory 4 -o 12 && "$travik" check 12)"
check "help names the modes as the editor does" "1" "$("$travik" help factory | grep -c '1  MCP, Mackie')"

# ------------------------------------------------------------------------------
# Message types as the editor shows them (Note, CC, Pitch) and as files write them.
"$travik" factory 4 -o ud.travik
types=(
    # what set is given|what the file then says
    "Note|note" "note|note" "NOTE|note" "CC|cc" "cc|cc" "Cc|cc"
    "Pitch|pitch" "pitch|pitch" "Pitch Bend|pitch" "pitch bend|pitch"
)
for row in "${types[@]}"; do
    IFS='|' read -r given slug <<<"$row"
    check "set ... \"$given\"" "type=\"$slug\" chan=\"10\" value=\"7\"" \
        "$("$travik" set ud.travik 9 "$given" 10 7 -o - 2>&1 | grep -o "control id=\"9\" [^/]*" | grep -o 'type=.*"')"
done
check "an unknown message type is refused" "1|travik: ud.travik: \"Aftertouch\" is not a message type" \
    "$("$travik" set ud.travik 9 Aftertouch 10 7 -o - 2>err.txt >/dev/null; echo "$?|$(cut -d'(' -f1 err.txt | sed 's/ $//')")"

# ------------------------------------------------------------------------------
# Every command that reads a file says, for a file it can't take, which file and
# why: "travik: FILE: what (the file why)", status 1, nothing on standard output.
head -c 3000 /dev/urandom > random.bin
: > empty.travik
mkdir folder.travik
mkfifo fifo.travik
printf '\x00\x01\x02\xff\xfe binary junk \x00' > junk.travik
printf '<?xml version="1.0"?>\n<map mode="Mackie" name="Caf\xe9"/>\n' > latin1.travik
head -c 2000000 /dev/zero | tr '\0' ' ' > huge.travik
cp random.bin random.travik
cp random.bin noperm.travik && chmod 000 noperm.travik
files=(
    # file|the reason, as standard error names it
    "random.travik|(the file is not a map file:"
    "empty.travik|(the file is empty)"
    "folder.travik|is a folder"
    "fifo.travik|(the file is a FIFO (a pipe), not a regular file)"
    "junk.travik|(the file is not a map file: "
    "latin1.travik|(the file is not a map file: "
    "huge.travik|(the file is too large for a map file (2000000 bytes; at most 1048576 bytes))"
)
[ "$(id -u)" != 0 ] && files+=("noperm.travik|may not be read (permission denied)")
commands=(
    "check FILE" "bytes FILE" "show FILE" "send FILE --simulate" "set FILE 1 note 1 1 -o out.travik"
    "diff FILE 4" "diff 4 FILE"
)
for row in "${files[@]}"; do
    IFS='|' read -r file reason <<<"$row"
    for command in "${commands[@]}"; do
        line="${command//FILE/$file}"
        # shellcheck disable=SC2086
        timeout 20 "$travik" $line >out.txt 2>err.txt
        status=$?
        first="$(head -1 err.txt)"
        check "travik $line: status, standard output" "1|0" "$status|$(wc -c <out.txt)"
        check "travik $line names the file and why" "yes" \
            "$([[ "$first" == "travik: $file: "* && "$first" == *"$reason"* ]] && echo yes || echo "no: $first")"
    done
done
check "the reason of a random file names where it stops" "yes" \
    "$("$travik" check random.travik >/dev/null 2>err.txt; grep -q 'not a map file: .*(at byte [0-9]*))$' err.txt && echo yes)"

# Firmware images say why they are refused.
head -c 2048 /dev/urandom > fw.bin
head -c 100 /dev/urandom > short.bin
: > empty.bin
head -c 70000 /dev/urandom > long.bin
printf 'This is a text file, not firmware.\n%.0s' $(seq 40) > text.bin
mkfifo fifo.bin
cp fw.bin dalvi_k_v1.bin
images=(
    # image [--pid N]|the reason
    "short.bin|(the file has 100 bytes; a firmware image has 512 to 63487 bytes)"
    "empty.bin|(the file is empty)"
    "long.bin|(the file has 70000 bytes; a firmware image has 512 to 63487 bytes)"
    "text.bin|(the file is text, not a firmware image)"
    "fifo.bin|(the file is a FIFO (a pipe), not a regular file)"
    "dalvi_k_v1.bin --pid 156|(the file name is not that of a firmware file for product 156 (Dalvi K+))"
)
for row in "${images[@]}"; do
    IFS='|' read -r image reason <<<"$row"
    # shellcheck disable=SC2086
    timeout 20 "$travik" firmware upgrade $image --simulate >out.txt 2>err.txt
    status=$?
    check "firmware upgrade $image: status" "1" "$status"
    check "firmware upgrade $image: the reason" "yes" \
        "$(last="$(tail -1 err.txt)"; [[ "$last" == "travik: ${image%% *}: "*"$reason" ]] && echo yes || echo "no: $last")"
done

# ------------------------------------------------------------------------------
# ports: without a MIDI service an empty list would read as "no device"; it fails
# with the reason. The simulated bus lists its port as ever.
if python3 -c 'open("/dev/snd/seq", "r+b")' 2>/dev/null; then
    check "ports with a MIDI service" "0" "$("$travik" ports >/dev/null 2>&1; echo $?)"
else
    check "ports without a MIDI service" "1||travik: no MIDI service: " \
        "$("$travik" ports >out.txt 2>err.txt; echo "$?|$(cat out.txt)|$(head -c 25 err.txt)")"
fi
check "ports of the simulated bus" "0|Dalvi V+|" \
    "$(TRAVIK_MIDI=simulated "$travik" ports >out.txt 2>err.txt; echo "$?|$(cat out.txt)|$(cat err.txt)")"

# ------------------------------------------------------------------------------
# On a terminal the upload's bar runs from 0 to 100 %, not from the wizard's 80 %.
if command -v script >/dev/null; then
    script -qec "'$travik' firmware upgrade fw.bin --simulate" /dev/null > terminal.out
    percents="$(tr '\r' '\n' < terminal.out | grep -o '] *[0-9]*%' | tr -dc '0-9%\n' | uniq)"
    check "the bar starts at 0 %" "0%" "$(head -1 <<<"$percents")"
    check "the bar ends at 100 %" "100%" "$(tail -1 <<<"$percents")"
    check "the bar passes through the middle" "yes" "$(grep -qx '[3-6][0-9]%' <<<"$percents" && echo yes)"
    check "the bar never goes back" "yes" "$(tr -d % <<<"$percents" | sort -n -c 2>/dev/null && echo yes)"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all travik word checks passed"
