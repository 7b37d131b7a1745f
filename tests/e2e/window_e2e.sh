#!/usr/bin/env bash
# The editor's window under a window manager (openbox), as users have it: the
# size hints fix its size, a second start hands its map file to the running
# editor and ends, and Escape and the close button ask before a map's unsaved
# changes are dropped.
#
# usage: window_e2e.sh EDITOR TRAVIK READ_SETTINGS OUTPUT_DIR
#
# Screenshots go to OUTPUT_DIR (window-e2e*.png).
set -euo pipefail

source "$(dirname "$0")/../../scripts/lib/x11.sh"
run_with_private_var_tmp "$0" "$@"

if [ $# -ne 4 ]; then
    echo "usage: $0 EDITOR TRAVIK READ_SETTINGS OUTPUT_DIR" >&2
    exit 2
fi

editor=$(realpath "$1")
travik=$(realpath "$2")
read_settings=$(realpath "$3")
out_dir=$4
mkdir -p "$out_dir"
out_dir=$(realpath "$out_dir")

work=$(mktemp -d "${TMPDIR:-/tmp}/travik-window-e2e.XXXXXX")
xvfb_pid=""
wm_pid=""
editor_pid=""

cleanup()
{
    local status=$?
    stop_processes $editor_pid $wm_pid $xvfb_pid
    if [ $status -ne 0 ]; then
        for log in "$work"/*.log; do
            [ -s "$log" ] || continue
            echo "--- $(basename "$log"):" >&2
            cat "$log" >&2
        done
    fi
    rm -rf "$work"
    exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

main_pattern='^Dalvi V\+ Travik V[0-9.]+$'
unsaved_pattern='^Unsaved Changes$'

# Starts the editor from folder $1 with the arguments after it; sets editor_pid
# and main.
start_editor()
{
    local folder=$1
    shift
    (cd "$work/$folder" && exec "$editor" "$@") >"$work/editor.log" 2>&1 &
    editor_pid=$!
    main=$(wait_for_window "$main_pattern" 40)
    [ -n "$main" ] || fail "no main window"
}

# Waits up to 20 s for the editor to end and checks that it ended well.
wait_editor_ended()
{
    local deadline=$((SECONDS + $(scaled 20)))
    while kill -0 $editor_pid 2>/dev/null; do
        if [ $SECONDS -ge $deadline ]; then
            import -window root "$out_dir/window-e2e-still-running.png" || true
            fail "the editor still runs 20 s after $1 (screen in window-e2e-still-running.png)"
        fi
        sleep 0.1
    done
    local status=0
    wait $editor_pid || status=$?
    editor_pid=""
    [ $status -eq 0 ] || fail "the editor ended with status $status after $1"
}

# Asks for the end with key $1 in the main window and waits for the question.
ask_to_quit()
{
    press_in "$main" "$1"
    question=$(wait_for_window "$unsaved_pattern" 10)
    [ -n "$question" ] || fail "$1 with unsaved changes did not ask (\"Unsaved Changes\")"
}

# ------------------------------------------------------------------------------
step "Xvfb and openbox"
start_xvfb "$work"
echo "display $DISPLAY"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
deadline=$((SECONDS + 15))
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    kill -0 $wm_pid 2>/dev/null || fail "openbox did not start"
    [ $SECONDS -lt $deadline ] || fail "openbox did not take over the screen"
    sleep 0.1
done

mkdir -p "$work/home" "$work/first" "$work/second/maps" "$work/settings"
export HOME="$work/home"
export TRAVIK_MIDI=simulated
export TRAVIK_SETTINGS_DIR="$work/settings"

wait_for_single_instance_lock

# A User Defined map that differs from the factory one in control 1.
"$travik" factory "User Defined" -o "$work/factory.travik"
sed 's/<control id="1" \(.*\) chan="1" value="40"\/>/<control id="1" \1 chan="3" value="77"\/>/' \
    "$work/factory.travik" >"$work/second/maps/my map.travik"
! cmp -s "$work/factory.travik" "$work/second/maps/my map.travik" || fail "the test map equals the factory map"

# ------------------------------------------------------------------------------
step "the window's size hints fix its size at 1000 x 576"
start_editor first
xprop -id "$main" WM_NORMAL_HINTS >"$work/hints.txt"
grep -q 'minimum size: 1000 by 576' "$work/hints.txt" || fail "no minimum size of 1000 x 576: $(cat "$work/hints.txt")"
grep -q 'maximum size: 1000 by 576' "$work/hints.txt" || fail "no maximum size of 1000 x 576: $(cat "$work/hints.txt")"

# A resize asked of the window manager is turned down.
xdotool windowsize "$main" 1200 700
if wait_window_size "$main" 1200x700 3; then
    fail "the window manager resized the window to 1200 x 700"
fi
wait_window_size "$main" 1000x576 5 || fail "the window is ${WIDTH}x${HEIGHT}, not 1000x576"

# ------------------------------------------------------------------------------
step "a second start hands its map file (relative to its own folder) to the running editor"
status=0
(cd "$work/second" && timeout $(scaled 20) "$editor" "maps/my map.travik") >"$work/second.log" 2>&1 || status=$?
[ $status -eq 0 ] || fail "the second start ended with status $status"
kill -0 $editor_pid 2>/dev/null || fail "the running editor ended"
[ "$(windows_named "$main_pattern" | wc -l)" -eq 1 ] || fail "there is more than one main window"
[ -z "$(windows_named '^Load Mapping$')" ] || fail "the handed-over file showed the \"Load Mapping\" alert"
screenshot "$main" "$out_dir/window-e2e-loaded.png"

# ------------------------------------------------------------------------------
step "Escape with unsaved changes asks; Escape in the question stays"
# R puts the current map, the file's, back to the factory values: a change.
press_in "$main" r
ask_to_quit Escape
screenshot "$question" "$out_dir/window-e2e-unsaved.png"
press_in "$question" Escape
wait_window_gone "$question" 10 || fail "Escape did not close the question"
kill -0 $editor_pid 2>/dev/null || fail "the editor ended after Escape in the question"

# ------------------------------------------------------------------------------
step "the close button (Alt+F4 through openbox) asks too; Save (its key S) writes the map to its file"
ask_to_quit alt+F4
# Openbox takes Alt+F4, so the program never sees Alt go up: a press of Alt on
# its own tells it, and S, the first letter of "Save", is then plain S.
press_in "$question" alt
xdotool key s
wait_editor_ended "Save"
cmp -s "$work/factory.travik" "$work/second/maps/my map.travik" \
    || fail "the saved file is not the changed map (the factory User Defined map): $(diff "$work/factory.travik" "$work/second/maps/my map.travik" | head -5)"
modes=$("$read_settings" "$work/settings" modes) || fail "no maps in the settings"
grep -q 'current="User Defined"' <<<"$modes" || fail "the handed-over file's mode is not current"

# ------------------------------------------------------------------------------
step "with nothing unsaved, Escape ends the editor at once"
start_editor first
press_in "$main" Escape
wait_editor_ended "Escape"
[ -z "$(windows_named "$unsaved_pattern")" ] || fail "Escape asked with nothing unsaved"

echo "PASS (${SECONDS} s)"
