#!/usr/bin/env bash
# The editor's window under a window manager (openbox), as users have it: the
# size hints fix its size, a second start hands its map file to the running
# editor and ends, Escape and the close button ask before a map's unsaved
# changes are dropped, and SIGTERM and SIGHUP keep them for the next start.
#
# usage: window_e2e.sh EDITOR TRAVIK READ_SETTINGS OUTPUT_DIR
#
# Screenshots go to OUTPUT_DIR (window-e2e*.png).
set -euo pipefail

source "$(dirname "$0")/../../scripts/lib/x11.sh"
begin_editor_test window-e2e "EDITOR TRAVIK READ_SETTINGS OUTPUT_DIR" "$@"
show_at_failure second.log openbox.log
unsaved_pattern='^Unsaved Changes$'

# Asks for the end with key $1 in the main window and waits for the question.
ask_to_quit()
{
    press_in "$main" "$1"
    question=$(wait_for_window "$unsaved_pattern" 10)
    [ -n "$question" ] || fail "$1 with unsaved changes did not ask (\"Unsaved Changes\")"
}

mkdir -p "$work/first" "$work/second/maps" "$work/settings"
export TRAVIK_SETTINGS_DIR="$work/settings"

# A User Defined map that differs from the factory one in control 1.
"$travik" factory "User Defined" -o "$work/factory.travik"
sed 's/<control id="1" \(.*\) chan="1" value="40"\/>/<control id="1" \1 chan="3" value="77"\/>/' \
    "$work/factory.travik" >"$work/changed.travik"
! cmp -s "$work/factory.travik" "$work/changed.travik" || fail "the test map equals the factory map"
cp "$work/changed.travik" "$work/second/maps/my map.travik"

# ------------------------------------------------------------------------------
step "every start shows the window at 1000 x 576"
# One start in fifteen or so got a configure of 128 x 128 as the window first
# showed, and kept that size.
for run in 1 2 3 4 5 6 7 8 9 10; do
    start_editor --in first
    settle "$main"
    geometry "$main"
    [ "${WIDTH}x${HEIGHT}" = 1000x576 ] || fail "start $run showed the window at ${WIDTH}x${HEIGHT}"
    kill -TERM $editor_pid
    wait_editor_ended SIGTERM
done

step "the window's size hints fix its size at 1000 x 576"
start_editor --in first
xprop -id "$main" WM_NORMAL_HINTS >"$work/hints.txt"
grep -q 'minimum size: 1000 by 576' "$work/hints.txt" || fail "no minimum size of 1000 x 576: $(cat "$work/hints.txt")"
grep -q 'maximum size: 1000 by 576' "$work/hints.txt" || fail "no maximum size of 1000 x 576: $(cat "$work/hints.txt")"

# A resize asked of the window manager is turned down.
xdotool windowsize "$main" 1200 700
if wait_window_size "$main" 1200x700 3 2>/dev/null; then
    fail "the window manager resized the window to 1200 x 700"
fi
wait_window_size "$main" 1000x576 5

# A dialog centred over a window at the screen's edge lies partly off the
# screen, where it gets no Expose: the window probe watches the part on it.
geometry "$main"
home_x=$X home_y=$Y
xdotool windowmove --sync "$main" -300 -40 || true
wait_painted "$main" 10 || fail "a window partly off the screen does not count as painted"
xdotool windowmove --sync "$main" "$home_x" "$home_y" || true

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
step "the close button (Alt+F4 through openbox) asks too; Save (its key S) writes the map to its file, Alt let go elsewhere or not"
ask_to_quit alt+F4
# Openbox takes Alt+F4, and now and then the program never sees Alt go up;
# here it surely does not. S, the first letter of "Save", is still Save.
let_go_elsewhere alt "$question"
press_in "$question" s
wait_editor_ended "Save"
cmp -s "$work/factory.travik" "$work/second/maps/my map.travik" \
    || fail "the saved file is not the changed map (the factory User Defined map): $(diff "$work/factory.travik" "$work/second/maps/my map.travik" | head -5)"
modes=$("$read_settings" "$work/settings" modes) || fail "no maps in the settings"
grep -q 'current="User Defined"' <<<"$modes" || fail "the handed-over file's mode is not current"

# ------------------------------------------------------------------------------
step "with nothing unsaved, Escape ends the editor at once"
start_editor --in first
press_in "$main" Escape
wait_editor_ended "Escape"
[ -z "$(windows_named "$unsaved_pattern")" ] || fail "Escape asked with nothing unsaved"

# ------------------------------------------------------------------------------
# SIGTERM and SIGHUP cannot wait for an answer: the unsaved maps go to the
# recovery file in the data folder (here the settings folder) and the editor
# ends with status 0; the next start offers them, and Later keeps them.
recovery="$work/settings/recovery.travik-set"
cp "$work/changed.travik" "$work/second/maps/a.travik"
cp "$work/changed.travik" "$work/second/maps/b.travik"

# The area right of the command row that names the map's file and whether it
# has changed since.
file_status=(770 543 210 22)

# Starts the editor with map file $1, puts the map back to the factory values
# (R) and waits until the window shows the change.
start_with_unsaved_change()
{
    start_editor --in second "$1"
    local before
    before=$(region_digest "$main" "${file_status[@]}") || fail "the window does not paint"
    press_in "$main" r
    wait_region_changes "$main" "${file_status[@]}" "$before" 10 || fail "R did not change the map from $1"
}

step "SIGTERM with an unsaved change keeps the map in the recovery file; status 0"
start_with_unsaved_change maps/a.travik
kill -TERM $editor_pid
wait_editor_ended SIGTERM
grep -qF "source=\"$work/second/maps/a.travik\"" "$recovery" 2>/dev/null \
    || fail "no recovery file with the map from a.travik after SIGTERM"

step "the next start offers them; after Later, SIGHUP keeps the new run's map beside them"
# Not start_editor: the offer comes before the main window.
wait_for_single_instance_lock
(cd "$work/second" && exec "$editor" maps/b.travik) >"$work/editor.log" 2>&1 &
editor_pid=$!
offer=$(wait_for_window '^Restore Unsaved Maps$' 40)
[ -n "$offer" ] || fail "the start after SIGTERM did not offer the unsaved maps"
screenshot "$offer" "$out_dir/window-e2e-restore.png"
press_in "$offer" Escape
wait_window_gone "$offer" 10 || fail "Escape (Later) did not close the offer"
main=$(wait_for_window "$main_pattern" 10)
before=$(region_digest "$main" "${file_status[@]}") || fail "the window does not paint"
press_in "$main" r
wait_region_changes "$main" "${file_status[@]}" "$before" 10 || fail "R did not change the map from b.travik"
kill -HUP $editor_pid
wait_editor_ended SIGHUP
for map in a b; do
    grep -qF "source=\"$work/second/maps/$map.travik\"" "$recovery" \
        || fail "the recovery file lost the map from $map.travik after SIGHUP: $(grep -o 'source="[^"]*"' "$recovery")"
done

echo "PASS (${SECONDS} s)"
