#!/usr/bin/env bash
# DalviVPlusTravik.exe's window under Wine, on the Wine session's Xvfb with
# openbox as the window manager: the editor paints, F1 opens the About box,
# Escape closes it, Escape in the main window ends the program with status 0,
# and the settings were written where Windows keeps them for all users
# (%PROGRAMDATA%\Zorvane\DalviVPlus\DalviVPlus.conf).
#
# usage: editor_wine_e2e.sh WINE_RUN EDITOR_EXE OUTPUT_DIR
#   (TRAVIK_WINE_STATE names the Wine session, scripts/windows/wine-session.sh)
set -euo pipefail

source "$(dirname "$0")/../../scripts/lib/x11.sh"

wine_run=$1
editor_exe=$2
out_dir=$3
mkdir -p "$out_dir"
load_build_info "${TRAVIK_BUILD_INFO:?names generated/TravikVersion.sh in the build folder}"
state=${TRAVIK_WINE_STATE:?}
export WINEPREFIX="$state/prefix"
[ -s "$state/display" ] || fail "no Wine session (scripts/windows/wine-session.sh start)"
export DISPLAY=":$(head -n1 "$state/display")"

work=$(mktemp -d "${TMPDIR:-/tmp}/travik-wine-e2e.XXXXXX")
editor_pid=""
openbox_pid=""

cleanup()
{
    local status=$?
    stop_processes $editor_pid $openbox_pid
    if [ $status -ne 0 ] && [ -s "$work/editor.log" ]; then
        echo "--- editor output:" >&2
        tail -40 "$work/editor.log" >&2
    fi
    rm -rf "$work"
    exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The number of colours in window $1: a window that has painted the editor's
# panel has hundreds, an unpainted one a single colour.
colours() { import -window "$1" "$work/shot.png" 2>/dev/null && convert "$work/shot.png" -format %k info: 2>/dev/null || echo 0; }

wait_colourful()   # wait_colourful WINDOW MIN_COLOURS SECONDS
{
    local deadline=$((SECONDS + $3)) n=0
    while [ $SECONDS -lt $deadline ]; do
        n=$(colours "$1")
        [ "$n" -ge "$2" ] && return 0
        sleep 0.5
    done
    echo "window $1 shows $n colours" >&2
    return 1
}

wait_named()   # wait_named PATTERN SECONDS: the id of the first visible window named so
{
    local deadline=$((SECONDS + $2)) ids
    while [ $SECONDS -lt $deadline ]; do
        ids=$(xdotool search --onlyvisible --name "$1" 2>/dev/null || true)
        if [ -n "$ids" ]; then
            head -n1 <<<"$ids"
            return 0
        fi
        sleep 0.3
    done
}

activate() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"; }

step "openbox on $DISPLAY"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.2
done

settings="$WINEPREFIX/drive_c/ProgramData/Zorvane/DalviVPlus/DalviVPlus.conf"
rm -f "$settings"

step "starting the editor"
TRAVIK_MIDI=simulated "$wine_run" "$editor_exe" >"$work/editor.log" 2>&1 &
editor_pid=$!

main=$(wait_named "$main_pattern" 90)
[ -n "$main" ] || fail "the editor's window did not show"
wait_colourful "$main" 200 60 || fail "the editor's window did not paint"
import -window "$main" "$out_dir/editor-wine.png"
step "the editor painted ($(colours "$main") colours)"

activate "$main"
xdotool key F1
about=$(wait_named '^About Dalvi V\+ Travik$' 30)
[ -n "$about" ] || fail "F1 opened no About box"
wait_colourful "$about" 20 30 || fail "the About box did not paint"
import -window "$about" "$out_dir/about-wine.png"
step "F1 opened the About box"

activate "$about"
xdotool key Escape
deadline=$((SECONDS + 30))
while xdotool search --onlyvisible --name '^About Dalvi V\+ Travik$' >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || fail "Escape did not close the About box"
    sleep 0.3
done
step "Escape closed the About box"

activate "$main"
xdotool key Escape
deadline=$((SECONDS + 60))
while kill -0 "$editor_pid" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "Escape did not end the editor"
    sleep 0.3
done
status=0
wait "$editor_pid" || status=$?
editor_pid=""
[ "$status" -eq 0 ] || fail "the editor ended with status $status"
step "Escape ended the editor with status 0"

[ -s "$settings" ] || fail "no settings in $settings"
step "settings written to C:\\ProgramData\\Zorvane\\DalviVPlus\\DalviVPlus.conf"
echo "PASS"
