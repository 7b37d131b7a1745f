#!/usr/bin/env bash
# What the editor says, and what it keeps, when things outside it fail: Connect
# with no MIDI port at all says that no Dalvi V+ is connected; an X server that
# goes away keeps the unsaved maps in the recovery file and writes the settings
# before the editor ends; unsaved maps that cannot be kept, and settings that
# cannot be written, are said in the window, and lost maps give status 1.
#
# usage: ending_e2e.sh EDITOR TRAVIK READ_SETTINGS OUTPUT_DIR
#
# Screenshots go to OUTPUT_DIR (ending-e2e*.png).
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

begin_session travik-ending-e2e
editor_pid=""
stop_at_exit editor_pid
show_at_failure editor.log openbox.log
failure_screenshot="$out_dir/ending-e2e-failure.png"

load_build_info "${TRAVIK_BUILD_INFO:?names generated/TravikVersion.sh in the build folder}"

mkdir -p "$work/home" "$work/maps" "$work/settings"
export HOME="$work/home"
export TRAVIK_SETTINGS_DIR="$work/settings"
recovery="$work/settings/recovery.travik-set"

# A User Defined map whose control 1 differs from the factory map's; R puts it
# back to the factory values, an unsaved change.
"$travik" factory "User Defined" -o "$work/factory.travik"
sed 's/<control id="1" \(.*\) chan="1" value="40"\/>/<control id="1" \1 chan="3" value="77"\/>/' \
    "$work/factory.travik" >"$work/changed.travik"
! cmp -s "$work/factory.travik" "$work/changed.travik" || fail "the test map equals the factory map"
factory_control_1=$(grep -o '<control id="1" [^>]*>' "$work/factory.travik")

# The area right of the command row that names the map's file and whether it
# has changed since.
file_status=(770 543 210 22)

# Starts the editor with the arguments given; sets editor_pid and main.
start_editor()
{
    wait_for_single_instance_lock
    (cd "$work" && exec "$editor" "$@") >"$work/editor.log" 2>&1 &
    editor_pid=$!
    main=$(wait_for_window "$main_pattern" 40)
    [ -n "$main" ] || fail "no main window"
}

# Starts the editor with map file $1 and changes the map (R) without saving it.
start_with_unsaved_change()
{
    cp "$work/changed.travik" "$work/maps/$1"
    start_editor "maps/$1"
    local before
    before=$(region_digest "$main" "${file_status[@]}") || fail "the window does not paint"
    press_in "$main" r
    wait_region_changes "$main" "${file_status[@]}" "$before" 10 || fail "R did not change the map from $1"
}

# Waits up to 20 s for the editor to end after $1; sets `status` to its exit
# status and empties editor_pid.
wait_editor_status()
{
    local deadline=$((SECONDS + $(scaled 20)))
    while kill -0 "$editor_pid" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "the editor still runs 20 s after $1"
        sleep 0.1
    done
    status=0
    wait "$editor_pid" || status=$?
    editor_pid=""
}

# The number of colours in the rectangle ($2, $3, $4 x $5) of window $1: 1 for
# an empty area, many where text is drawn (its edges are smoothed).
colours_in()
{
    wait_painted "$1" || fail "window $(window_label "$1") has not painted"
    import -window "$1" -crop "${4}x${5}+${2}+${3}" +repage -format '%k' info:
}

# ------------------------------------------------------------------------------
step "Xvfb and openbox"
start_desktop "$work"
echo "display $DISPLAY"

# ------------------------------------------------------------------------------
step "with no MIDI port at all, Connect says that no Dalvi V+ is connected"
# The system's MIDI service: this machine has no MIDI ports (no ALSA sequencer).
if "$travik" ports 2>/dev/null | grep -qi dalvi; then
    echo "this machine has a Dalvi V+ port: step skipped"
else
    TRAVIK_MIDI=system start_editor
    # "Connect" (343, 543, 94 x 23).
    click_then "$main" 390 554 appears '^Select your device$' 10 || fail "Connect opened no dialog"
    picker=$(first_window '^Select your device$' 10)
    screenshot "$picker" "$out_dir/ending-e2e-no-device.png"
    # The note above the (empty) list, where the dialog showed nothing before.
    colours=$(colours_in "$picker" 8 4 284 68)
    [ "$colours" -gt 8 ] || fail "the dialog says nothing above its empty list ($colours colours there)"
    press_in "$picker" Escape
    wait_window_gone "$picker" 10 || fail "Escape did not close the dialog"
    press_in "$main" Escape
    wait_editor_status Escape
    [ $status -eq 0 ] || fail "the editor ended with status $status after Escape"
fi

export TRAVIK_MIDI=simulated

# ------------------------------------------------------------------------------
step "unsaved maps that cannot be kept: SIGTERM says so in the window and the editor stays; again, it ends with status 1"
# The data folder lies under a file: neither the recovery file nor the settings
# can be written there (permissions would not stop root).
touch "$work/not-a-folder"
TRAVIK_SETTINGS_DIR="$work/not-a-folder/settings" start_with_unsaved_change term.travik
kill -TERM $editor_pid
notice=$(wait_for_window '^Unsaved Maps Not Kept$' 20)
[ -n "$notice" ] || fail "SIGTERM with maps that cannot be kept said nothing in the window"
screenshot "$notice" "$out_dir/ending-e2e-not-kept.png"
kill -0 $editor_pid 2>/dev/null || fail "the editor ended with the maps it could not keep"
kill -TERM $editor_pid
wait_editor_status "the second SIGTERM"
[ $status -eq 1 ] || fail "the editor ended with status $status, not 1, without the unsaved maps"
grep -q "the unsaved maps could not be kept" "$work/editor.log" || fail "standard error says nothing of the lost maps"

# ------------------------------------------------------------------------------
step "settings that cannot be written are said in the window before the editor ends"
rm -f "$work/settings/DalviVPlus.conf"
mkdir "$work/settings/DalviVPlus.conf" # a folder where the file would go
start_editor
press_in "$main" Escape
notice=$(wait_for_window '^Settings Not Written$' 20)
[ -n "$notice" ] || fail "settings that could not be written were not said"
screenshot "$notice" "$out_dir/ending-e2e-settings.png"
press_in "$notice" Return
wait_editor_status "the settings notice"
[ $status -eq 0 ] || fail "the editor ended with status $status after the settings notice"
rmdir "$work/settings/DalviVPlus.conf"

# ------------------------------------------------------------------------------
step "the X server goes away: the unsaved map is kept, the settings are written, status 0"
rm -f "$work/settings/DalviVPlus.conf"
start_with_unsaved_change lost.travik
screenshot "$main" "$out_dir/ending-e2e-before-loss.png"
kill $xvfb_pid
wait $xvfb_pid 2>/dev/null || true
xvfb_pid=""
wait_editor_status "the X server's end"
[ $status -eq 0 ] || fail "the editor ended with status $status after the display went: $(cat "$work/editor.log")"
grep -qF "source=\"$work/maps/lost.travik\"" "$recovery" 2>/dev/null \
    || fail "no recovery file with the map from lost.travik after the display went"
grep -qF "$factory_control_1" "$recovery" || fail "the recovery file does not hold the change (control 1 as the factory map has it)"
modes=$("$read_settings" "$work/settings" modes) || fail "no maps in the settings after the display went"
grep -q 'current="User Defined"' <<<"$modes" || fail "the settings do not hold the run's current mode"
grep -q "the display has gone" "$work/editor.log" || fail "standard error does not say that the display went"
rm "$recovery" "$work/settings/DalviVPlus.conf"

# ------------------------------------------------------------------------------
step "the X server goes away with maps that cannot be kept: status 1, and it is said"
mkdir "$work/second-display"
start_desktop "$work/second-display"
TRAVIK_SETTINGS_DIR="$work/not-a-folder/settings" start_with_unsaved_change lost-again.travik
kill $xvfb_pid
wait $xvfb_pid 2>/dev/null || true
xvfb_pid=""
wait_editor_status "the X server's end"
[ $status -eq 1 ] || fail "the editor ended with status $status, not 1, without the unsaved maps"
grep -q "the unsaved maps could not be kept" "$work/editor.log" || fail "standard error says nothing of the lost maps"
grep -q "The settings could not be written" "$work/editor.log" || fail "standard error says nothing of the settings"

echo "PASS (${SECONDS} s)"
