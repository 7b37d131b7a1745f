#!/usr/bin/env bash
# A click on a window that a modal dialog blocks leaves the dialog in front,
# with ModalWindowOrder installed; and without it does not, which shows that
# JUCE still sends the dialog to the back (tests/e2e/modal_window_order.cpp).
# Under an Xvfb and window manager of its own.
#
# usage: modal_window_order.sh PROGRAM
set -euo pipefail

source "$(dirname "$0")/../../scripts/lib/x11.sh"

if [ $# -ne 1 ]; then
    echo "usage: $0 PROGRAM" >&2
    exit 2
fi

begin_session travik-modal-window-order
start_desktop "$work" 640x480

"$1" with || fail "the dialog went behind the window it blocks"
"$1" without || fail "without ModalWindowOrder the dialog stayed in front all the same: JUCE now orders its modal windows itself"
echo PASS
