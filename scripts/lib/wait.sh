# The one wait of the scripts and tests: sourced, not run (scripts/lib/x11.sh
# sources it; the command-line tests through tests/support/checks.sh).
#
# wait_until LIMIT WHAT COMMAND...: runs COMMAND every 0.1 s until it succeeds,
# for up to LIMIT seconds, multiplied by TRAVIK_E2E_TIME_SCALE (1 unless set;
# ctest sets it for sanitizer builds, whose programs run several times slower).
# A wait ends as soon as its state is there, so a longer limit costs a passing
# run nothing.
#
# COMMAND runs in this shell, so what it sets stays set and a `fail` in it (a
# process it waits on has died, say) ends the script at once; what it prints is
# what it saw, kept in $seen (the last attempt's). On time-out wait_until prints
# one line naming WHAT, the time waited and what was last seen, and returns 1:
# a bare call under set -e ends the script, and a caller that has a way out
# tests the status. Inside a function, write `wait_until ... || return 1`: set
# -e does not reach into a function called as `f || ...`. A COMMAND that blocks
# a while itself can take $wait_left (whole seconds left, at least 1) as its
# own time-out. A caller that must see a state within milliseconds (to catch a
# program just after its start) sets wait_poll to a shorter pause.
#
#   wait_until 20 "the editor to end" editor_ended
seen=""
wait_left=0

wait_until()
{
    local limit=$(($1 * ${TRAVIK_E2E_TIME_SCALE:-1})) what=$2 out status end shown
    shift 2
    out=$(mktemp "${work:-${TMPDIR:-/tmp}}/wait_until.XXXXXX")
    end=$((${EPOCHREALTIME/./} + limit * 1000000))
    while :; do
        wait_left=$(((end - ${EPOCHREALTIME/./}) / 1000000))
        [ $wait_left -ge 1 ] || wait_left=1
        status=0
        "$@" >"$out" || status=$?
        seen=$(<"$out")
        if [ $status -eq 0 ]; then
            rm -f "$out"
            return 0
        fi
        [ "${EPOCHREALTIME/./}" -lt $end ] || break
        sleep "${wait_poll:-0.1}"
    done
    rm -f "$out"
    shown=${seen//$'\n'/ | }
    [ ${#shown} -le 400 ] || shown="${shown:0:400}..."
    echo "FAIL: waited ${limit} s for ${what}; last seen: ${shown:-nothing (\`$*\` ended with status $status)}" >&2
    return 1
}

# Succeeds while process $1 runs; otherwise fails the script, saying that $2
# (a name) ended, with the file $3 (its output) when given. A check inside a
# wait for what the process is to do: a process that has died does not keep the
# wait on to its limit.
still_running()
{
    kill -0 "$1" 2>/dev/null && return 0
    echo "FAIL: $2 ended${3:+: $(cat "$3" 2>/dev/null)}" >&2
    exit 1
}

# Succeeds once file $1 has content; prints its size otherwise.
file_filled() { [ -s "$1" ] || { echo "$1 is empty or missing"; return 1; }; }
