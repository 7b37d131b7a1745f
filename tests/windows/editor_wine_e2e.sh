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
# usage: editor_wine_e2e.sh WINE_RUN EDITOR_EXE TRAVIK_EXE X11_PAINTED OUTPUT_DIR
#   X11_PAINTED from the Linux build (tests/e2e); TRAVIK_WINE_STATE names the
#   Wine session (scripts/windows/wine-session.sh) and TRAVIK_BUILD_INFO the
#   build's TravikVersion.sh
set -euo pipefail

source "$(dirname "$0")/../../scripts/lib/x11.sh"

if [ $# -ne 5 ]; then
    echo "usage: $0 WINE_RUN EDITOR_EXE TRAVIK_EXE X11_PAINTED OUTPUT_DIR" >&2
    exit 2
fi

wine_run=$(realpath "$1")
editor_exe=$(realpath "$2")
travik_exe=$(realpath "$3")
[ -x "$4" ] || fail "no window probe at $4: build the Linux version first (scripts/build.sh)"
export TRAVIK_X11_PAINTED
TRAVIK_X11_PAINTED=$(realpath "$4")
out_dir=$5
mkdir -p "$out_dir"
out_dir=$(realpath "$out_dir")
editor_command=("$wine_run" "$editor_exe")

begin_wine_test editor-wine-e2e
wineboot_pid=""
stop_at_exit wineboot_pid

# The number of colours in window $1: a window that has painted the editor's
# panel has hundreds, an unpainted one a single colour.
colours()
{
    local n
    n=$(import -window "$1" "$work/shot.png" 2>/dev/null && convert "$work/shot.png" -format %k info: 2>/dev/null) || n=0
    echo "$n colours"
    [ "$n" -ge "${2:-0}" ]
}

settings="$WINEPREFIX/drive_c/ProgramData/Zorvane/DalviVPlus/DalviVPlus.conf"
rm -f "$settings"

step "starting the editor"
TRAVIK_MIDI=simulated start_editor --limit 90
wait_until 60 "the editor's window to paint its panel (200 colours)" colours "$main" 200
import -window "$main" "$out_dir/editor-wine.png"
step "the editor painted ($seen)"

# A click on the panel's first button (E(2)) selects it, and the window shows
# that by itself: where Wine gives no vertical blanks, JUCE's windows painted
# only when the system asked them to (shown, uncovered, restored).
step "a click on a button shows it selected"
button_region=50x26+65+128
button_look() { import -window "$main" -crop "$button_region" +repage rgb:- 2>/dev/null | md5sum; }
# Not click_in: its probe of the window's painting would have the window paint
# for the probe's sake, and the click has to show by itself.
before=$(button_look)
focus "$main"
geometry "$main"
move_pointer $((X + 90)) $((Y + 140))
xdotool click 1
button_changed() { [ "$(button_look)" != "$before" ] || { echo "the button looks as before"; return 1; }; }
wait_until 15 "the window to show the click by itself (a window that paints only when the system asks does not)" button_changed

press_in "$main" F1
about=$(wait_for_window '^About Dalvi V\+ Travik$' 30)
[ -n "$about" ] || exit 1
wait_until 30 "the About box to paint" colours "$about" 20
import -window "$about" "$out_dir/about-wine.png"
step "F1 opened the About box"

press_in "$about" Escape
wait_window_gone "$about" 30
step "Escape closed the About box"

press_in "$main" Escape
wait_editor_ended Escape 60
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
TRAVIK_MIDI=simulated start_editor --limit 90
wait_until 60 "the editor's window to paint its panel (200 colours)" colours "$main" 200

step "a second start hands its map file (relative to its own folder) to the running editor, and R"
status=0
(cd "$work" && timeout 60 "$wine_run" "$editor_exe" changed.travik) </dev/null >"$work/second.log" 2>&1 || status=$?
[ $status -eq 0 ] || fail "the second start ended with status $status: $(tail -5 "$work/second.log")"
kill -0 "$editor_pid" 2>/dev/null || fail "the running editor ended"
[ "$(xdotool search --onlyvisible --name "$main_pattern" 2>/dev/null | wc -l)" -eq 1 ] || fail "there is more than one main window"
press_in "$main" r
# Painting again means the editor has handled the key.
settle "$main"

step "the desktop session ends"
# wineboot waits for the programs' answers: in the background, so that a
# program that holds the session's end fails here instead of holding the test.
timeout 90 "$wine_run" wineboot --end-session </dev/null >"$work/wineboot.log" 2>&1 &
wineboot_pid=$!
wait_until 60 "the editor to end after the session's end" editor_ended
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
