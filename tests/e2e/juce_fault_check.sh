#!/usr/bin/env bash
# Runs a check of a workaround for a fault of JUCE's X11 layer (a program built
# from tests/e2e/*.cpp with JuceFaultCheck.h) under an Xvfb and window manager
# of its own, in both modes: with the workaround the fault must not show;
# without it, it must, which says when JUCE has mended it.
#
# usage: juce_fault_check.sh PROGRAM
set -euo pipefail

source "$(dirname "$0")/../../scripts/lib/x11.sh"

if [ $# -ne 1 ]; then
    echo "usage: $0 PROGRAM" >&2
    exit 2
fi

name=$(basename "$1")
begin_session "$name"
start_desktop "$work" 640x480

"$1" with || fail "$name: the fault showed with the workaround"
"$1" without || fail "$name: no fault without the workaround: JUCE may have mended it, and the workaround can go"
echo PASS
