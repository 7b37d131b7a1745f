#!/usr/bin/env bash
# click_then (scripts/lib/x11.sh) against a window that moves between the press
# and the release, as openbox now and then moves a dialog on a loaded machine:
# the release lands off the button and the click is lost. click_then has to see
# the move and click again, once; a click with no move is given once, and a
# click whose effect never comes fails without a second click.
#
# The window is xmessage's: its button ends it with status 7 when clicked.
#
# usage: click_then_test.sh
set -euo pipefail

source "$(dirname "$0")/../../scripts/lib/x11.sh"

begin_session travik-click-then
message_pid=""
stop_at_exit message_pid
start_desktop "$work" 800x600

# The window probe knows when a JUCE window has painted; xmessage draws into
# child windows it does not see. xmessage is at rest once shown.
wait_painted() { return 0; }

# Moves the window the click is aimed at up while the button is held, the next
# $moves_left times (asked for 40 px; openbox, reckoning with its frame, moves
# it some 20): the pointer stays, so the release lands that much lower in the
# window, below the button.
moves_left=0
moving_window=""
xdotool()
{
    command xdotool "$@"
    if [ "$1" = mousedown ] && [ "$moves_left" -gt 0 ]; then
        moves_left=$((moves_left - 1))
        local X Y WIDTH HEIGHT
        geometry "$moving_window"
        command xdotool windowmove --sync "$moving_window" "$X" $((Y - 40)) >/dev/null 2>&1 \
            || command xdotool windowmove "$moving_window" "$X" $((Y - 40))
        # openbox has placed the window anew once its position has changed.
        wait_until 10 "the window to move from ($X,$Y)" moved_from "$moving_window" "$X,$Y" || exit 1
    fi
}

# Succeeds once window $1 is no longer at "X,Y" $2.
moved_from()
{
    local now
    now=$(window_position "$1")
    echo "at ($now)"
    [ "$now" != "$2" ]
}

# Shows the message window; sets message (its id) and message_pid.
show_message()
{
    command xmessage -buttons "Press:7" -title travik-click-then "click the button" >/dev/null 2>&1 &
    message_pid=$!
    message=$(wait_for_window '^travik-click-then$' 10)
    [ -n "$message" ] || fail "xmessage shows no window"
    moving_window=$message
}

message_ended() { wait_until "$1" "xmessage to end" message_gone; }
message_gone() { ! kill -0 "$message_pid" 2>/dev/null || { echo "xmessage runs"; return 1; }; }

# The button of xmessage's window, in its bottom left corner.
button_x=20
button_y() { geometry "$message"; echo $((HEIGHT - 14)); }

# Clicks the button with $1 moves during the clicks and expects the message to
# end, with $2 clicks given.
check_case()
{
    local moves=$1 expected_clicks=$2 status
    step "$moves move(s) during the click: $expected_clicks click(s)"
    show_message
    moves_left=$moves
    click_then "$message" $button_x "$(button_y)" message_ended 3 2>"$work/stderr" \
        || fail "the message did not end: $(cat "$work/stderr")"
    status=0
    wait "$message_pid" || status=$?
    message_pid=""
    [ $status -eq 7 ] || fail "xmessage ended with status $status, not by its button"
    local clicks=$((1 + $(grep -c 'clicking again' "$work/stderr" || true)))
    [ $clicks -eq "$expected_clicks" ] || fail "$clicks clicks, expected $expected_clicks: $(cat "$work/stderr")"
}

check_case 0 1
check_case 1 2

step "a click whose effect never comes is not given again"
show_message
click_then "$message" 5 5 message_ended 1 2>"$work/stderr" && fail "click_then succeeded where nothing came of the click"
! grep -q 'clicking again' "$work/stderr" || fail "a click with no move was given again"
kill -0 "$message_pid" || fail "the click on the message's text ended it"

echo PASS
