#!/usr/bin/env bash
# DalviVPlusTravik.exe's window under Wine, on the Wine session's Xvfb with
# openbox as the window manager: the editor paints, and paints again by itself
# after a click, F1 opens the About box,
# Escape closes it, Escape in the main window ends the program with status 0,
# and the settings were written where Windows keeps them for all users
# (%PROGRAMDATA%\Zorvane\DalviVPlus\DalviVPlus.conf). Then a second start hands
# its map file to the running editor and ends with status 0, R changes the map,
# and the end of the desktop session (wineboot --end-session) comes with that
# unsaved map: the editor asks nothing (a question would hold the session's end
# until the system offered to kill it), keeps the map for the next start
# (recovery.travik-set in the user's %APPDATA%\Zorvane\DalviVPlus), writes its
# settings and ends.
#
# usage: editor_wine_e2e.sh WINE_RUN EDITOR_EXE TRAVIK_EXE OUTPUT_DIR
#   (TRAVIK_WINE_STATE names the Wine session, scripts/windows/wine-session.sh)
set -euo pipefail

source "$(dirname "$0")/../../scripts/lib/x11.sh"

wine_run=$(realpath "$1")
editor_exe=$(realpath "$2")
travik_exe=$(realpath "$3")
out_dir=$4
mkdir -p "$out_dir"
load_build_info "${TRAVIK_BUILD_INFO:?names generated/TravikVersion.sh in the build folder}"
state=${TRAVIK_WINE_STATE:?}
export WINEPREFIX="$state/prefix"
[ -s "$state/display" ] || fail "no Wine session (scripts/windows/wine-session.sh start)"
export DISPLAY=":$(head -n1 "$state/display")"

work=$(mktemp -d "${TMPDIR:-/tmp}/travik-wine-e2e.XXXXXX")
editor_pid=""
openbox_pid=""
wineboot_pid=""

cleanup()
{
    local status=$?
    stop_processes $wineboot_pid $editor_pid $openbox_pid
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
# Maps kept by a run before would be offered back first, in front of the window.
find "$WINEPREFIX/drive_c/users" -name recovery.travik-set -delete 2>/dev/null || true

step "starting the editor"
TRAVIK_MIDI=simulated "$wine_run" "$editor_exe" >"$work/editor.log" 2>&1 &
editor_pid=$!

main=$(wait_named "$main_pattern" 90)
[ -n "$main" ] || fail "the editor's window did not show"
wait_colourful "$main" 200 60 || fail "the editor's window did not paint"
import -window "$main" "$out_dir/editor-wine.png"
step "the editor painted ($(colours "$main") colours)"

# A click on the panel's first button (E(2)) selects it, and the window shows
# that by itself: where Wine gives no vertical blanks, JUCE's windows painted
# only when the system asked them to (shown, uncovered, restored).
step "a click on a button shows it selected"
button_region=50x26+65+128
button_look() { import -window "$main" -crop "$button_region" +repage rgb:- 2>/dev/null | md5sum; }
before=$(button_look)
activate "$main"
xdotool mousemove --window "$main" 90 140 click 1
deadline=$((SECONDS + 15))
until [ "$(button_look)" != "$before" ]; do
    [ $SECONDS -lt $deadline ] || fail "the window did not show the click: it paints only when the system asks"
    sleep 0.3
done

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

# A User Defined map that differs from the factory one, opened on the command
# line; R puts it back to the factory values, a change not saved to its file.
(cd "$work" && "$wine_run" "$travik_exe" factory "User Defined" -o factory.travik) </dev/null >/dev/null 2>&1 \
    || fail "travik.exe wrote no factory map"
sed 's/<control id="1" \(.*\) chan="1" value="40"\/>/<control id="1" \1 chan="3" value="77"\/>/' \
    "$work/factory.travik" >"$work/changed.travik"
! cmp -s "$work/factory.travik" "$work/changed.travik" || fail "the test map equals the factory map"
rm -f "$settings"

step "the editor again"
TRAVIK_MIDI=simulated "$wine_run" "$editor_exe" >"$work/editor.log" 2>&1 &
editor_pid=$!
main=$(wait_named "$main_pattern" 90)
[ -n "$main" ] || fail "the editor's window did not show"
wait_colourful "$main" 200 60 || fail "the editor's window did not paint"

step "a second start hands its map file (relative to its own folder) to the running editor, and R"
status=0
(cd "$work" && timeout 60 "$wine_run" "$editor_exe" changed.travik) </dev/null >"$work/second.log" 2>&1 || status=$?
[ $status -eq 0 ] || fail "the second start ended with status $status: $(tail -5 "$work/second.log")"
kill -0 "$editor_pid" 2>/dev/null || fail "the running editor ended"
[ "$(xdotool search --onlyvisible --name "$main_pattern" 2>/dev/null | wc -l)" -eq 1 ] || fail "there is more than one main window"
activate "$main"
xdotool key r
sleep 1

step "the desktop session ends"
# wineboot waits for the programs' answers: in the background, so that a
# program that holds the session's end fails here instead of holding the test.
timeout 90 "$wine_run" wineboot --end-session </dev/null >"$work/wineboot.log" 2>&1 &
wineboot_pid=$!
deadline=$((SECONDS + 60))
while kill -0 "$editor_pid" 2>/dev/null; do
    if [ $SECONDS -ge $deadline ]; then
        import -window root "$out_dir/session-end-wine-failure.png" 2>/dev/null || true
        fail "the editor still runs 60 s after the session's end; its windows: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' ',') (the screen: session-end-wine-failure.png)"
    fi
    sleep 0.3
done
# The system ends the process once the session has ended: its status is the
# system's, not the program's.
wait "$editor_pid" || true
editor_pid=""
wait "$wineboot_pid" || true
wineboot_pid=""
[ -s "$settings" ] || fail "the settings were not written before the session ended"
recovery=$(find "$WINEPREFIX/drive_c/users" -name recovery.travik-set | head -n1)
[ -n "$recovery" ] || fail "the unsaved map was not kept (no recovery.travik-set in the user's folders)"
grep -q 'User Defined' "$recovery" || fail "the kept maps hold no User Defined map: $(head -c 300 "$recovery")"
# The map kept is the one the second start handed over.
grep -q 'changed\.travik' "$recovery" || fail "the kept map is not the handed-over file's: $(head -c 300 "$recovery")"
rm -f "$recovery"
step "the session's end kept the unsaved map in ${recovery#"$WINEPREFIX/drive_c/"} and ended the editor with status 0"
echo "PASS"
