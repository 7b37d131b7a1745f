#!/usr/bin/env bash
# Starts and stops what the Windows tests run in: a Wine prefix (made once and
# kept in the build folder), an Xvfb for the programs' windows, and a Wine
# server that stays up between the tests, so that each does not pay Wine's
# start-up again.
#
#   wine-session.sh start    makes the prefix if needed, starts Xvfb and the server
#   wine-session.sh stop     stops both
#
#   TRAVIK_WINE_STATE   the session's folder (default: build-windows/wine)
set -euo pipefail
# shellcheck source=scripts/lib/wait.sh
source "$(dirname "$0")/../lib/wait.sh"

state="${TRAVIK_WINE_STATE:-$(cd "$(dirname "$0")/../.." && pwd)/build-windows/wine}"
export WINEPREFIX="$state/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$state"

stop()
{
    if [ -d "$WINEPREFIX" ]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
    fi
    if [ -s "$state/xvfb.pid" ]; then
        local pid
        pid=$(cat "$state/xvfb.pid")
        # Only the Xvfb this script started, which runs on our display file.
        if [ "$(ps -o comm= -p "$pid" 2>/dev/null)" = Xvfb ]; then
            kill "$pid" 2>/dev/null || true
        fi
    fi
    rm -f "$state/xvfb.pid" "$state/display"
}

start()
{
    stop
    # Xvfb on a free display, in a session of its own so that the test that
    # started it can end.
    rm -f "$state/display"
    setsid Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$state/display" \
        </dev/null >"$state/xvfb.log" 2>&1 &
    echo $! >"$state/xvfb.pid"
    wait_until 20 "Xvfb's display number" file_filled "$state/display" \
        || { echo "Xvfb's output: $(cat "$state/xvfb.log")" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$state/display")"

    if [ ! -f "$WINEPREFIX/.travik-ready" ]; then
        echo "making the Wine prefix $WINEPREFIX (once)"
        rm -rf "$WINEPREFIX"
        wineboot -i >"$state/wineboot.log" 2>&1 || { cat "$state/wineboot.log" >&2; exit 1; }
        wineserver -w
        touch "$WINEPREFIX/.travik-ready"
    fi

    # Persistent until stopped.
    setsid wineserver -p </dev/null >/dev/null 2>&1 || true
    # The first program after the server's start pays for the system's own
    # start-up (services, registry); pay it here.
    wine cmd /c ver </dev/null >/dev/null 2>&1 || true
    echo "Wine session: prefix $WINEPREFIX, display $DISPLAY"
}

case "${1:-}" in
    start) start ;;
    stop) stop ;;
    *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
