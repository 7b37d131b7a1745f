#!/usr/bin/env bash
# travik firmware upgrade --simulate as a process, against a simulated device that
# answers as it does by default (a few milliseconds late, on its own thread),
# with faults of its answers no upload may take for a success: answers before a
# packet's last byte, answers twice. Each must end in the failure of its phase
# (status 1, no "upgraded" line); a device whose blocks were answered once too
# often must not be sent its reset.
#
# usage: travik_sim_faults_test.sh TRAVIK
set -uo pipefail
source "$(dirname "$0")/../support/checks.sh"
travik="$(realpath "${1:?usage: $0 TRAVIK}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Four blocks: 0 to 3.
head -c $((3 * 512 + 100)) /dev/urandom >fw.bin

while IFS='|' read -r faults expected; do
    [ -n "$faults" ] || continue
    out="$(TRAVIK_SIM_FAULTS="$faults" "$travik" firmware upgrade fw.bin --simulate 2>err.txt)"
    status=$?
    check "$faults: status" "1" "$status"
    check "$faults: the failure" "travik: Zorvane firmware upgrade: $expected" "$(tail -1 err.txt)"
    check "$faults: no success" "" "$(printf '%s\n' "$out" | grep -e upgraded -e sha256)"
done <<'CASES'
early@connect|Could not connect to hardware
early@erase|Could not erase existing firmware
early@block:0|Could not write new firmware
early@block:2|Could not write new firmware
early@block:3|Could not write new firmware
early@block:2,refuse@block:2|Could not write new firmware
early@block:3,refuse@block:3|Could not write new firmware
twice@block:3|Could not write new firmware
refuse@block:1|Could not write new firmware
early@reset|Could not reset the device
twice@reset|Could not reset the device
CASES

# A well-behaved device at the same latency is still upgraded.
check "no faults" "Your firmware has been upgraded!" "$("$travik" firmware upgrade fw.bin --simulate 2>/dev/null | grep upgraded)"

echo "$checks checks, $failures failed"
[ "$failures" -eq 0 ]
