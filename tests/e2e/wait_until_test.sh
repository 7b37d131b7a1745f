#!/usr/bin/env bash
# wait_until (scripts/lib/x11.sh), which every wait of the end-to-end scripts
# goes through: it ends as soon as its check holds, keeps what the check set,
# and on time-out fails with one line naming what it waited for, how long, and
# what the check saw last. No display needed.
#
# usage: wait_until_test.sh
set -euo pipefail

source "$(dirname "$0")/../../scripts/lib/x11.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/travik-wait-until.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Holds on its third call; prints the call's number and sets found.
calls=0
third_call()
{
    calls=$((calls + 1))
    echo "call $calls"
    found=$calls
    [ $calls -ge 3 ]
}

step "a check that comes to hold: waited for, its state and output kept"
wait_until 5 "the third call" third_call 2>"$work/stderr" || fail "wait_until failed: $(cat "$work/stderr")"
[ "$found" = 3 ] || fail "the check's variable is \"$found\", expected 3"
[ "$seen" = "call 3" ] || fail "seen is \"$seen\", expected \"call 3\""
[ ! -s "$work/stderr" ] || fail "a wait that succeeded printed: $(cat "$work/stderr")"

# Each case: limit, what is awaited, the check, and what the one line of the
# diagnostic has to say about what was last seen.
never_with_output() { echo "window 42 is"; echo "still there"; return 1; }
cases=(
    "1|the window to go|never_with_output|last seen: window 42 is | still there"
    "1|the file to fill|test -s $work/empty|last seen: nothing (\`test -s $work/empty\` ended with status 1)"
)
touch "$work/empty"
for case in "${cases[@]}"; do
    IFS='|' read -r limit what check expected <<<"$case"
    step "a check that never holds: $what"
    start=$SECONDS
    status=0
    # shellcheck disable=SC2086
    wait_until "$limit" "$what" $check 2>"$work/stderr" || status=$?
    [ $status -eq 1 ] || fail "wait_until returned $status on time-out, expected 1"
    [ $((SECONDS - start)) -le $((limit + 2)) ] || fail "wait_until took $((SECONDS - start)) s for a limit of $limit s"
    [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "expected one line of diagnostic, got: $(cat "$work/stderr")"
    grep -qF "waited $limit s for $what; $expected" "$work/stderr" \
        || fail "the diagnostic does not say what was awaited, how long and what was seen: $(cat "$work/stderr")"
done

step "under set -e a bare wait that times out ends the script"
status=0
bash -c 'set -e; source "$1"; wait_until 1 "nothing" false; echo "went on"' bash \
    "$(dirname "$0")/../../scripts/lib/x11.sh" >"$work/stdout" 2>/dev/null || status=$?
[ $status -ne 0 ] && [ ! -s "$work/stdout" ] || fail "the script went on after a wait timed out"

echo PASS
