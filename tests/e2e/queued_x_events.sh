#!/usr/bin/env bash
# A click whose events Xlib read ahead must still click, with QueuedWindowEvents
# on the window; and without it must not, which shows that JUCE still leaves
# such events waiting (tests/e2e/queued_x_events.cpp). Under an Xvfb and window
# manager of its own.
#
# usage: queued_x_events.sh PROGRAM
set -euo pipefail

source "$(dirname "$0")/../../scripts/lib/x11.sh"

if [ $# -ne 1 ]; then
    echo "usage: $0 PROGRAM" >&2
    exit 2
fi

begin_session travik-queued-x-events
start_desktop "$work" 640x480

"$1" with || fail "the click Xlib read ahead did not reach the button"
"$1" without || fail "without QueuedWindowEvents the click came all the same: JUCE now takes such events itself"
echo PASS
