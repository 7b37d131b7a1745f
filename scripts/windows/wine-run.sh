#!/usr/bin/env bash
# Runs a Windows program under Wine, in the Wine prefix of the Windows build
# folder, on the display of its Wine session (scripts/windows/wine-session.sh)
# when one runs. CTest runs the Windows tests through it
# (CMAKE_CROSSCOMPILING_EMULATOR).
#
#   TRAVIK_WINE_STATE   the session's folder (default: build-windows/wine)
set -euo pipefail

state="${TRAVIK_WINE_STATE:-$(cd "$(dirname "$0")/../.." && pwd)/build-windows/wine}"
export WINEPREFIX="${WINEPREFIX:-$state/prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing here needs .NET or the HTML engine, and Wine would
# offer to download them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

if [ -z "${DISPLAY:-}" ] && [ -s "$state/display" ]; then
    export DISPLAY=":$(head -n1 "$state/display")"
fi

exec wine "$@"
