#!/usr/bin/env bash
# The firmware upgrade from start to end, as a user runs it: the editor under its
# own Xvfb and window manager with the simulated Dalvi V+
# (TRAVIK_MIDI=simulated), the firmware server on 127.0.0.1
# (ZORVANE_FIRMWARE_SERVER), keys and clicks from xdotool. The simulated device
# logs what its bootloader holds after the reset ("firmware sha256 <hex> <size>"
# in TRAVIK_SIM_LOG); it must be the served image, filled up with 0xFF to whole
# 512-byte blocks. The wizard's layout and what its pickers list are checked in
# process (tests/zorvane_firmware); this checks the keys that must reach the
# wizard, the upload through the real process and Ctrl+C during it.
#
# usage: firmware_e2e.sh EDITOR TRAVIK FIRMWARE_SERVER OUTPUT_DIR
#   with TRAVIK_X11_PAINTED naming the window probe travik_x11_painted and
#   TRAVIK_BUILD_INFO the build's TravikVersion.sh (ctest sets both; see
#   scripts/lib/x11.sh)
#
# Screenshots go to OUTPUT_DIR (firmware-e2e*.png).
set -euo pipefail

source "$(dirname "$0")/../../scripts/lib/x11.sh"
run_with_private_var_tmp "$0" "$@"

if [ $# -ne 4 ]; then
    echo "usage: $0 EDITOR TRAVIK FIRMWARE_SERVER OUTPUT_DIR" >&2
    exit 2
fi

editor=$(realpath "$1")
travik=$(realpath "$2")
firmware_server=$(realpath "$3")
out_dir=$4
mkdir -p "$out_dir"
out_dir=$(realpath "$out_dir")

load_build_info "${TRAVIK_BUILD_INFO:?names generated/TravikVersion.sh in the build folder}"

begin_session travik-firmware-e2e
editor_pid=""
server_pid=""
stop_at_exit editor_pid server_pid
show_at_failure editor.log server.log device.log
failure_screenshot="$out_dir/firmware-e2e-failure.png"

# The longest the editor may take to answer a click or a key, in seconds. A
# wait ends as soon as the answer is there; on a loaded machine (stress-ng
# --cpu 2 beside it) a picker has been seen to take more than 10 s to show or
# to go.
answer=30

# The wizard's T key switches its test mode and titles the window "Firmware
# Upgrade" followed by "." while the mode is on. It has to arrive with no click
# first, from the first frame and after any box in front of the wizard closed:
# the wizard takes the window's focus. Presses T twice, so the mode ends as it
# was, and expects the title $1 afterwards.
check_t_key_reaches_wizard()
{
    press_in "$wizard" t
    wait_window_named "$wizard" "Firmware Upgrade." 5 \
        || fail "T did not reach the wizard: it is titled \"$(xdotool getwindowname "$wizard")\""
    press_in "$wizard" t
    wait_window_named "$wizard" "$1" 5 \
        || fail "the second T did not reach the wizard: it is titled \"$(xdotool getwindowname "$wizard")\""
}

# The wizard's step buttons: 90 x 20 at x 17 + 96 i, y 92 in the wizard (514 x
# 491). It asks for a native title bar, which the window manager draws around
# it; a window that comes a little larger than its content (as without a window
# manager) has the content in its top left corner inside an even border.
# Clicks step button $1, then runs the command that follows, which waits for the
# step to begin (see click_then).
click_step()
{
    local i=$1
    shift
    geometry "$wizard"
    local border=$(((WIDTH - 514) / 2))
    click_then "$wizard" $((border + 17 + 96 * i + 45)) $((border + 92 + 10)) "$@"
}

device_picker='^Choose Your Zorvane Device$'
version_picker='^Firmware Version$'
upgrade_alert='^Firmware Upgrade (Success|Error)$'

# The look of step button $1 now (a digest of its pixels): a disabled button
# looks different from an enabled one.
step_look()
{
    geometry "$wizard"
    local border=$(((WIDTH - 514) / 2))
    region_digest "$wizard" $((border + 17 + 96 * $1)) $((border + 92)) 90 20 \
        || fail "the wizard has not painted"
}

# Waits until step button $1 looks other than $2, its look while it was
# disabled: the step before it has ended and it has come on.
wait_step_enabled()
{
    geometry "$wizard"
    local border=$(((WIDTH - 514) / 2))
    wait_region_changes "$wizard" $((border + 17 + 96 * $1)) $((border + 92)) 90 20 "$2" 30
}

# The pickers' confirm button ("Select", "Load") sits 10 px in from the bottom
# right corner, left of Cancel (both 100 x 30): its centre is 160 px from the
# right edge and 25 px from the bottom.
pick_in()
{
    local picker
    picker=$(first_window "$1" "$answer")
    [ -n "$picker" ] || fail "no \"$1\" dialog"
    geometry "$picker"
    if ! click_then "$picker" $((WIDTH - 160)) $((HEIGHT - 25)) wait_window_gone "$picker" "$answer"; then
        screenshot "$picker" "$out_dir/firmware-e2e-stuck-picker.png"
        fail "the \"$1\" dialog stayed open after confirming"
    fi
}

# ------------------------------------------------------------------------------
step "firmware image and server"
# 6,100 bytes: twelve blocks, the last one filled up by the upload; with the
# pauses of the data blocks, long enough to break into.
head -c 6100 /dev/urandom >"$work/image.bin"
{ cat "$work/image.bin"; head -c $((6144 - 6100)) /dev/zero | tr '\0' '\377'; } >"$work/padded.bin"
expected="firmware sha256 $(sha256sum "$work/padded.bin" | cut -d' ' -f1) 6144"

"$firmware_server" "$work/image.bin" "$work/base_url" >"$work/server.log" 2>&1 &
server_pid=$!
deadline=$((SECONDS + 15))
until [ -s "$work/base_url" ]; do
    kill -0 $server_pid 2>/dev/null || fail "the firmware server did not start: $(cat "$work/server.log")"
    [ $SECONDS -lt $deadline ] || fail "the firmware server gave no address"
    sleep 0.1
done
export ZORVANE_FIRMWARE_SERVER=$(cat "$work/base_url")
echo "server $ZORVANE_FIRMWARE_SERVER"

# ------------------------------------------------------------------------------
step "Xvfb and the window manager"
start_desktop "$work"
echo "display $DISPLAY"

mkdir -p "$work/home" "$work/settings"
export HOME="$work/home"
export TRAVIK_MIDI=simulated
export TRAVIK_SIM_LOG="$work/device.log"
export TRAVIK_SETTINGS_DIR="$work/settings"

wait_for_single_instance_lock

# ------------------------------------------------------------------------------
step "start the editor, with a User Defined map that differs from the factory one"
"$travik" factory "User Defined" -o "$work/factory.travik"
sed 's/<control id="1" \(.*\) chan="1" value="40"\/>/<control id="1" \1 chan="3" value="77"\/>/' \
    "$work/factory.travik" >"$work/changed.travik"
! cmp -s "$work/factory.travik" "$work/changed.travik" || fail "the test map equals the factory map"
"$editor" "$work/changed.travik" >"$work/editor.log" 2>&1 &
editor_pid=$!

main=$(first_window "$main_pattern" 20)
[ -n "$main" ] || fail "no main window"

# ------------------------------------------------------------------------------
# The editor's "Firmware Upgrade" button, the hub warning, then the wizard: sets
# wizard (and WIDTH and HEIGHT to its size, which FirmwareUpgradeComponentTest
# checks).
open_wizard()
{
    local warning_title='^Firmware Upgrader about to start$'
    click_then "$main" $((65 + 47)) $((543 + 11)) appears "$warning_title" "$answer" || fail "no USB hub warning"
    warning=$(first_window "$warning_title" "$answer")
    [ -n "$warning" ] || fail "no USB hub warning"
    screenshot "$warning" "$out_dir/firmware-e2e-warning.png"
    close_with_return "$warning" "the warning"

    wizard=$(first_window '^Firmware Upgrade$' "$answer")
    [ -n "$wizard" ] || fail "no \"Firmware Upgrade\" wizard"
    geometry "$wizard"
}

# Connect, Erase, Activate and Select Version, up to the point where Upgrade
# comes on. $1: the number of images the server has sent so far.
run_steps_up_to_upgrade()
{
    step "Connect: the Dalvi V+ is recognised"
    click_step 0 appears "$device_picker" "$answer" || fail "no device picker after Connect"
    pick_in "$device_picker"
    wait_window_named "$wizard" "Firmware Upgrade: Dalvi V+" "$answer" \
        || fail "the wizard is titled \"$(xdotool getwindowname "$wizard")\" after Connect"

    if [ "$1" -eq 0 ]; then
        step "keys reach the wizard after the port picker closed (T)"
        check_t_key_reaches_wizard "Firmware Upgrade"
    fi

    step "Erase: the device restarts into its bootloader"
    local activate_off select_off upgrade_off
    activate_off=$(step_look 2)
    # The step holds the program for 1.3 s while the device restarts.
    click_step 1 wait_step_enabled 2 "$activate_off" || fail "Activate did not come on after Erase"

    step "Activate: the bootloader's port"
    select_off=$(step_look 3)
    click_step 2 appears "$device_picker" "$answer" || fail "no device picker after Activate"
    pick_in "$device_picker"
    wait_step_enabled 3 "$select_off" || fail "Select Version did not come on after Activate"

    step "Select Version: the server's Dalvi V+ image"
    upgrade_off=$(step_look 4)
    click_step 3 appears "$version_picker" "$answer" || fail "no version picker after Select Version"
    pick_in "$version_picker"
    deadline=$((SECONDS + $(scaled 15)))
    until [ "$(grep -c '^/fw/dalvi_v_plus_1_3.bin$' "$work/server.log")" -gt "$1" ]; do
        [ $SECONDS -lt $deadline ] || fail "the image was never asked for: $(cat "$work/server.log")"
        sleep 0.1
    done
    # The download ends, and Upgrade comes on, a moment after the request.
    if ! wait_step_enabled 4 "$upgrade_off"; then
        [ -z "$(windows_named '^Firmware Donwload$')" ] || fail "the download failed (\"Firmware Donwload\")"
        fail "Upgrade did not come on after the download"
    fi
}

# The question $1 about a device in its upgrade mode answered with Return
# (continue), then Activate, Select Version and Upgrade, up to "Firmware Upgrade
# Success".
continue_upgrade()
{
    activate_off=$(step_look 2)
    close_with_return "$1" "the question"
    wait_step_enabled 2 "$activate_off" || fail "Activate did not come on after continuing"

    step "continued: Activate, Select Version and Upgrade finish it"
    select_off=$(step_look 3)
    click_step 2 appears "$device_picker" "$answer" || fail "no device picker after Activate"
    pick_in "$device_picker"
    wait_step_enabled 3 "$select_off" || fail "Select Version did not come on after Activate"
    upgrade_off=$(step_look 4)
    click_step 3 appears "$version_picker" "$answer" || fail "no version picker after Select Version"
    pick_in "$version_picker"
    wait_step_enabled 4 "$upgrade_off" || fail "Upgrade did not come on after the download"
    upgrade_ends_in "Firmware Upgrade Success" "the continued upgrade"
    close_with_return "$alert" "the success alert"
}

# The wizard's progress bar (40, 36, W - 80, 24), as an image in file $1.
progress_bar_shot()
{
    geometry "$wizard"
    local border=$(((WIDTH - 514) / 2))
    import -window "$wizard" -crop 434x24+$((border + 40))+$((border + 36)) +repage "$1"
}

# Presses Return in window $1, which $2 names for the failure, and waits until
# it has closed.
close_with_return()
{
    press_in "$1" Return
    wait_window_gone "$1" "$answer" || fail "$2 did not close on Return"
}

# Clicks Upgrade and waits for the alert that ends the upload, which must be
# titled $1; $2 names the upgrade for the failure. Sets alert to its id.
upgrade_ends_in()
{
    click_step 4 appears "$upgrade_alert" 30 || fail "no alert after $2"
    alert=$(first_window "$upgrade_alert" 30)
    [ "$(xdotool getwindowname "$alert")" = "$1" ] || fail "$2 ended in \"$(xdotool getwindowname "$alert")\""
}

different_images() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" != 0 ]; }

# Waits until the progress bar differs from $work/bar-before.png: the upload has
# begun. On a loaded machine the step can take a while to begin; the upload
# itself then lasts several seconds, time enough to end the editor during it.
# Keeps the bar's images in the output folder when it does not begin in 30 s.
upload_started()
{
    local deadline=$((SECONDS + $(scaled 30)))
    until progress_bar_shot "$work/bar-0.png" && different_images "$work/bar-before.png" "$work/bar-0.png"; do
        if [ $SECONDS -ge $deadline ]; then
            cp "$work/bar-before.png" "$out_dir/firmware-e2e-bar-before.png"
            cp "$work/bar-0.png" "$out_dir/firmware-e2e-bar-last.png" 2>/dev/null || true
            return 1
        fi
        sleep 0.05
    done
}

# ------------------------------------------------------------------------------
step "Firmware Upgrade: the hub warning, then the wizard"
open_wizard
echo "wizard window ${WIDTH}x${HEIGHT}"
screenshot "$wizard" "$out_dir/firmware-e2e.png"

step "keys reach the wizard from its first frame, before any click (T)"
check_t_key_reaches_wizard "Firmware Upgrade"

run_steps_up_to_upgrade 0

# ------------------------------------------------------------------------------
step "Upgrade: \"Firmware Upgrade Success\""
upgrade_ends_in "Firmware Upgrade Success" "the upgrade"
screenshot "$alert" "$out_dir/firmware-e2e-success.png"
close_with_return "$alert" "the success alert"

step "the bootloader got the image, filled up to whole blocks"
[ -s "$TRAVIK_SIM_LOG" ] || fail "the simulated device logged nothing"
grep -c '^firmware sha256 ' "$TRAVIK_SIM_LOG" | grep -qx 1 || fail "not exactly one firmware line in the device log"
grep -qx "$expected" "$TRAVIK_SIM_LOG" \
    || fail "the bootloader holds something else: $(grep '^firmware' "$TRAVIK_SIM_LOG"), expected $expected"

# ------------------------------------------------------------------------------
step "Escape closes the wizard"
# The wizard pauses 1.5 s after the alert; it paints again, and takes keys, once
# the step has ended.
press_in "$wizard" Escape
wait_window_gone "$wizard" "$answer" || fail "Escape did not close the wizard"

# Back under its own name after the reset, the device took no second reset on
# the way out (the wizard resets only devices still in their upgrade mode).
settle "$main"
[ "$(grep -c '^firmware sha256 ' "$TRAVIK_SIM_LOG")" -eq 1 ] || fail "the device was reset again when the wizard closed"

# ------------------------------------------------------------------------------
# A device that already runs its bootloader: Connect names it as such and offers
# to go on with that port as the Dalvi V+, up to a whole upgrade.
step "a device in its upgrade mode: Connect offers to continue"
open_wizard
click_step 0 appears "$device_picker" "$answer" || fail "no device picker after Connect"
pick_in "$device_picker"
wait_window_named "$wizard" "Firmware Upgrade: Dalvi V+" "$answer" \
    || fail "the wizard is titled \"$(xdotool getwindowname "$wizard")\" after Connect"
activate_off=$(step_look 2)
click_step 1 wait_step_enabled 2 "$activate_off" || fail "Activate did not come on after Erase"

click_step 0 appears "$device_picker" "$answer" || fail "no device picker after the second Connect"
pick_in "$device_picker"
question=$(first_window '^Firmware Upgrade$' "$answer" "$wizard")
[ -n "$question" ] || fail "no question about the device in its upgrade mode"
screenshot "$question" "$out_dir/firmware-e2e-continue.png"
continue_upgrade "$question"
[ "$(grep -c '^firmware sha256 ' "$TRAVIK_SIM_LOG")" -eq 2 ] || fail "the continued upgrade did not end in a reset"
[ "$(grep '^firmware sha256 ' "$TRAVIK_SIM_LOG" | tail -1)" = "$expected" ] \
    || fail "the bootloader holds something else after the continued upgrade"
press_in "$wizard" Escape
wait_window_gone "$wizard" "$answer" || fail "Escape did not close the wizard"
settle "$main"

# ------------------------------------------------------------------------------
# A request to end the editor while an upload runs (Ctrl+C, SIGTERM, SIGHUP, the
# X server going away): the upload goes on to its end, with the window showing
# its progress while there is one, the editor says once on its terminal that it
# finishes the upload first, and then ends with the upload's status, 0.

# Starts the editor anew (the one before has ended).
start_editor()
{
    wait_for_single_instance_lock
    "$editor" >"$work/editor.log" 2>&1 &
    editor_pid=$!
    main=$(first_window "$main_pattern" 20)
    [ -n "$main" ] || fail "no main window"
}

# $1: what ends it (INT, TERM, HUP: a signal; display: the X server is killed);
# $2: how many images the server has sent so far.
end_during_upload()
{
    local what=$1 uploads
    uploads=$(grep -c '^firmware sha256 ' "$TRAVIK_SIM_LOG")

    step "another upgrade, up to Upgrade"
    open_wizard
    run_steps_up_to_upgrade "$2"

    step "$what during the upload: the upload ends, then the editor, with status 0"
    progress_bar_shot "$work/bar-before.png"
    click_step 4 upload_started \
        || fail "the upload did not start: the progress bar did not change in 30 s (firmware-e2e-bar-*.png)"

    if [ "$what" = display ]; then
        stop_processes $xvfb_pid
        xvfb_pid=""
    else
        kill -"$what" $editor_pid
        # The bar has to move on twice: a frame already on its way when the signal
        # came could show once even from a window that no longer paints.
        changes=0
        deadline=$((SECONDS + $(scaled 20)))
        while [ $changes -lt 2 ] && [ $SECONDS -lt $deadline ] && kill -0 $editor_pid 2>/dev/null; do
            sleep 0.1
            progress_bar_shot "$work/bar-$((changes + 1)).png" 2>/dev/null || break
            if different_images "$work/bar-$changes.png" "$work/bar-$((changes + 1)).png"; then
                changes=$((changes + 1))
            fi
        done
        [ $changes -ge 2 ] || fail "the wizard stopped painting its progress after SIG$what"
        # A second one is held as well, and said nothing more.
        kill -"$what" $editor_pid 2>/dev/null || true
    fi

    deadline=$((SECONDS + $(scaled 30)))
    while kill -0 $editor_pid 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "the editor still runs 30 s after $what"
        sleep 0.1
    done
    status=0
    wait $editor_pid || status=$?
    editor_pid=""
    [ $status -eq 0 ] || fail "the editor ended with status $status after $what"

    [ "$(grep -c '^firmware sha256 ' "$TRAVIK_SIM_LOG")" -eq $((uploads + 1)) ] \
        || fail "the upload cut by $what did not end in a reset: $(grep '^firmware' "$TRAVIK_SIM_LOG")"
    [ "$(grep '^firmware sha256 ' "$TRAVIK_SIM_LOG" | tail -1)" = "$expected" ] \
        || fail "the bootloader holds something else after $what: $(grep '^firmware' "$TRAVIK_SIM_LOG" | tail -1)"
    [ "$(grep -c 'finishing the firmware upload first, about [0-9]* s more' "$work/editor.log")" -eq 1 ] \
        || fail "the editor did not say exactly once that it finishes the upload first after $what"
}

step "an unsaved change: R puts the file's map back to the factory values"
file_status=(770 543 210 22)
before=$(region_digest "$main" "${file_status[@]}") || fail "the window does not paint"
press_in "$main" r
wait_region_changes "$main" "${file_status[@]}" "$before" "$answer" || fail "R did not change the map"

# Ctrl+C asks nothing while an upload runs, not even about the unsaved map: a
# question in front of the wizard would hold the quit after the upload. The map
# is kept for the next start, as for SIGTERM.
end_during_upload INT 2
[ -z "$(windows_named '^Unsaved Changes$')" ] || fail "Ctrl+C during the upload asked about the unsaved map"
grep -qF "source=\"$work/changed.travik\"" "$work/settings/recovery.travik-set" 2>/dev/null \
    || fail "the unsaved map was not kept in the recovery file after Ctrl+C during the upload"
rm "$work/settings/recovery.travik-set"

# ------------------------------------------------------------------------------
# A write that fails half-way: the device holds part of an image, so closing the
# wizard must not reset it (it would boot the half image); it stays in its
# upgrade mode, and Connect offers to finish the upgrade there.
step "the editor again, with a device whose bootloader refuses block 3"
export TRAVIK_SIM_FAULTS=refuse@block:3
start_editor
unset TRAVIK_SIM_FAULTS
resets=$(grep -c '^firmware sha256 ' "$TRAVIK_SIM_LOG")
open_wizard
run_steps_up_to_upgrade 3

step "Upgrade fails with \"Firmware Upgrade Error\", then says the device stays in its upgrade mode"
upgrade_ends_in "Firmware Upgrade Error" "the upgrade with a refused block"
close_with_return "$alert" "the error alert"
note=$(first_window '^Firmware Upgrade$' "$answer" "$wizard")
[ -n "$note" ] || fail "no note that the device stays in its upgrade mode"
screenshot "$note" "$out_dir/firmware-e2e-half-written.png"
close_with_return "$note" "the note"

step "closing the wizard leaves the half-written device alone"
press_in "$wizard" Escape
wait_window_gone "$wizard" "$answer" || fail "Escape did not close the wizard after the failed write"
settle "$main"
[ "$(grep -c '^firmware sha256 ' "$TRAVIK_SIM_LOG")" -eq "$resets" ] \
    || fail "closing the wizard reset the half-written device: $(grep '^firmware' "$TRAVIK_SIM_LOG" | tail -1)"

step "Connect finds it in its upgrade mode and the upgrade is finished there"
open_wizard
click_step 0 appears "$device_picker" "$answer" || fail "no device picker after Connect"
pick_in "$device_picker"
# The wizard itself is titled "Firmware Upgrade" until a Connect succeeds.
question=$(first_window '^Firmware Upgrade$' "$answer" "$wizard")
[ -n "$question" ] || fail "no offer to continue with the half-written device"
continue_upgrade "$question"
[ "$(grep '^firmware sha256 ' "$TRAVIK_SIM_LOG" | tail -1)" = "$expected" ] \
    || fail "the bootloader holds something else after the finished upgrade"
press_in "$wizard" Escape
wait_window_gone "$wizard" "$answer" || fail "Escape did not close the wizard"
press_in "$main" Escape
wait_editor_ended Escape

step "the editor again"
start_editor
end_during_upload TERM 5

step "the editor again"
start_editor
end_during_upload HUP 6

step "the editor again"
start_editor
end_during_upload display 7

echo "PASS (${SECONDS} s)"
