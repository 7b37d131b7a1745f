#!/usr/bin/env bash
# The unit tests use no X server, even where one answers: they run here with
# DISPLAY naming a live Xvfb, and their check that no display is found must pass.
#
# usage: unit_tests_use_no_display.sh TRAVIK_TESTS
set -euo pipefail

source "$(dirname "$0")/../../scripts/lib/x11.sh"

begin_session travik-no-display

start_xvfb "$work"
"$1" --gtest_filter='UnitTests.*'
