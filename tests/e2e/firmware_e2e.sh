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
source "$(dirname "$0")/../../scripts/lib/wizard.sh"
begin_editor_test firmware-e2e "EDITOR TRAVIK FIRMWARE_SERVER OUTPUT_DIR" "$@"
server_pid=""
stop_at_exit server_pid
show_at_failure server.log cut-server.log device.log

# ------------------------------------------------------------------------------
step "firmware image and server"
start_firmware_server "$firmware_server"
echo "server $ZORVANE_FIRMWARE_SERVER"

mkdir -p "$work/settings"
export TRAVIK_SIM_LOG="$work/device.log"
export TRAVIK_SETTINGS_DIR="$work/settings"

# ------------------------------------------------------------------------------
step "start the editor, with a User Defined map that differs from the factory one"
"$travik" factory "User Defined" -o "$work/factory.travik"
sed 's/<control id="1" \(.*\) chan="1" value="40"\/>/<control id="1" \1 chan="3" value="77"\/>/' \
    "$work/factory.travik" >"$work/changed.travik"
! cmp -s "$work/factory.travik" "$work/changed.travik" || fail "the test map equals the factory map"
# The wizard's download goes from the server to the device in memory: with a
# TMPDIR that has room for less than the image (a one-page tmpfs in this test's
# own mount namespace, where /var/tmp is private already), the whole image must
# still be what the device gets.
editor_tmp=${TMPDIR:-/tmp}
if [ -n "${TRAVIK_PRIVATE_VAR_TMP:-}" ]; then
    editor_tmp=/var/tmp/full-tmp
    mkdir -p "$editor_tmp"
    mount -t tmpfs -o size=4k none "$editor_tmp" || fail "no tmpfs for the editor's TMPDIR"
    echo "TMPDIR of the editor: $editor_tmp, $(df --output=avail -B1 "$editor_tmp" | tail -1) bytes free"
fi
TMPDIR="$editor_tmp" start_editor "$work/changed.travik"

# ------------------------------------------------------------------------------
step "Firmware Upgrade: the hub warning, then the wizard"
open_wizard
echo "wizard window ${WIDTH}x${HEIGHT}"
screenshot "$wizard" "$out_dir/firmware-e2e.png"

step "keys reach the wizard from its first frame, before any click (T)"
check_t_key_reaches_wizard "Firmware Upgrade"

# Only macOS has "Audio MIDI Setup": here the help says what refreshes the
# device's name on Linux, under the button's name (macOS's has no title), and
# starts no other program.
step "Update Device Name: how Linux shows the device's new name"
wizard_area device-name
click_then "$wizard" $((area[0] + area[2] / 2)) $((area[1] + area[3] / 2)) appears '^Update Device Name$' "$answer" \
    || fail "no \"Update Device Name\" help after its button"
help=$(first_window '^Update Device Name$' "$answer")
screenshot "$help" "$out_dir/firmware-e2e-device-name-help.png"
geometry "$help"
# Taller than it is wide: the help's lines, one below the other, whole.
[ "$HEIGHT" -gt 200 ] && [ "$WIDTH" -lt 600 ] || fail "the help box is ${WIDTH}x${HEIGHT}"
# JUCE asks gsettings for the desktop's scale factor as windows come and go,
# and leaves it unreaped when it takes more than 200 ms (a loaded machine):
# that one is not the help's.
started=$(pgrep -a -P "$editor_pid" \
              | grep -vE '^[0-9]+ (\[gsettings\] <defunct>|/usr/bin/gsettings get org\.gnome\.desktop\.interface scaling-factor)$' || true)
[ -z "$started" ] || fail "the help started a program: $started"
close_with_return "$help" "the device-name help"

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

# After an upload that a close or a signal ($2) waited for: one reset more than
# the $1 before it, the whole image on the device, and the wait said once.
upload_ended_whole()
{
    [ "$(grep -c '^firmware sha256 ' "$TRAVIK_SIM_LOG")" -eq $(($1 + 1)) ] \
        || fail "the upload did not end in a reset after $2: $(grep '^firmware' "$TRAVIK_SIM_LOG")"
    [ "$(grep '^firmware sha256 ' "$TRAVIK_SIM_LOG" | tail -1)" = "$expected" ] \
        || fail "the bootloader holds something else after $2: $(grep '^firmware' "$TRAVIK_SIM_LOG" | tail -1)"
    [ "$(grep -c 'finishing the firmware upload first, about [0-9]* s more' "$work/editor.log")" -eq 1 ] \
        || fail "the editor did not say exactly once that it finishes the upload first after $2"
}

# Counts in `changes` the times the progress bar has moved on since
# $work/bar-0.png; succeeds at 2. An editor or a wizard that ends first fails.
bar_moved_twice()
{
    still_running "$editor_pid" "the editor, its progress bar moved on $changes times"
    progress_bar_shot "$work/bar-$((changes + 1)).png" 2>/dev/null || fail "the wizard went, its progress bar moved on $changes times"
    if different_images "$work/bar-$changes.png" "$work/bar-$((changes + 1)).png"; then
        changes=$((changes + 1))
    fi
    echo "the bar moved on $changes times"
    [ $changes -ge 2 ]
}

notice_or_ended() { ! kill -0 $editor_pid 2>/dev/null || notice_shown; }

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
        wait_until 20 "the wizard to paint its progress twice more after SIG$what" bar_moved_twice || exit 1
        # The wizard says in its window that the program ends after the upload
        # (unless the upload, and with it the program, has ended already).
        wait_until 5 "the wizard's notice that the program ends after the upload (SIG$what)" notice_or_ended \
            || fail "no notice in the wizard that the program ends after the upload (SIG$what)"
        # A second one is held as well, and said nothing more.
        kill -"$what" $editor_pid 2>/dev/null || true
    fi

    wait_editor_ended "$what" 30
    upload_ended_whole "$uploads" "$what"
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

# ------------------------------------------------------------------------------
# A server that breaks off: its head promises the whole image (Content-Length,
# and "Transfer-Encoding: identity"), two thirds of it come and the connection
# closes. The download is refused with "Firmware Donwload", Upgrade stays off,
# and nothing reaches the device.
step "the editor again, with a firmware server that cuts the image short"
"$firmware_server" "$work/image.bin" "$work/cut_base_url" --cut >"$work/cut-server.log" 2>&1 &
cut_server_pid=$!
stop_at_exit cut_server_pid
wait_until 15 "the cutting firmware server's address" \
    filled_by "$work/cut_base_url" "$cut_server_pid" "the cutting firmware server" "$work/cut-server.log"
full_server=$ZORVANE_FIRMWARE_SERVER
ZORVANE_FIRMWARE_SERVER=$(cat "$work/cut_base_url")
start_editor
ZORVANE_FIRMWARE_SERVER=$full_server
resets=$(grep -c '^firmware sha256 ' "$TRAVIK_SIM_LOG")
open_wizard

run_steps_up_to_select_version

step "Select Version: the cut image is refused"
upgrade_off=$(step_look 4)
click_step 3 appears "$version_picker" "$answer" || fail "no version picker after Select Version"
pick_in "$version_picker"
# Either the download is refused, or Upgrade comes on with the cut image.
download_refused()
{
    windows_named '^Firmware Donwload$' | head -n1 | grep . && return 0
    if [ "$(step_look 4)" != "$upgrade_off" ]; then
        click_step 4 appears "$upgrade_alert" 30 || fail "the cut image was taken; no alert after Upgrade"
        fail "the cut image was taken and uploaded: \"$(xdotool getwindowname "$(first_window "$upgrade_alert" 5)")\""
    fi
    echo "no alert; Upgrade still off"
    return 1
}
wait_until "$answer" "the \"Firmware Donwload\" alert after the cut download" download_refused
download_alert=$seen
screenshot "$download_alert" "$out_dir/firmware-e2e-cut-download.png"
close_with_return "$download_alert" "the download alert"
grep -qx '/fw/dalvi_v_plus_1_3.bin' "$work/cut-server.log" || fail "the cut image was never asked for"

step "Upgrade stays off: a click on it starts nothing"
[ "$(step_look 4)" = "$upgrade_off" ] || fail "Upgrade came on after the cut download"
wizard_area step 4
click_in "$wizard" $((area[0] + area[2] / 2)) $((area[1] + area[3] / 2))
! appears "$upgrade_alert" 3 2>/dev/null || fail "Upgrade after the cut download ended in \"$(xdotool getwindowname "$(first_window "$upgrade_alert" 1)")\""
[ "$(grep -c '^firmware sha256 ' "$TRAVIK_SIM_LOG")" -eq "$resets" ] \
    || fail "the device booted an image after the cut download: $(grep '^firmware' "$TRAVIK_SIM_LOG" | tail -1)"
press_in "$wizard" Escape
wait_window_gone "$wizard" "$answer" || fail "Escape did not close the wizard"
press_in "$main" Escape
wait_editor_ended Escape
stop_processes $cut_server_pid
cut_server_pid=""

step "the editor again"
start_editor
end_during_upload TERM 5

step "the editor again"
start_editor
end_during_upload HUP 6

# The main window's close button during an upload (and Escape in the wizard
# before it): the wizard stays in front, the main window does not come over it,
# and the wizard says in its window that the upload goes on to its end, then
# that the program ends once it is done, and about when; the program then ends
# with status 0 and the image whole on the device.
close_main_during_upload()
{
    local uploads no_notice escape_notice
    uploads=$(grep -c '^firmware sha256 ' "$TRAVIK_SIM_LOG")

    step "another upgrade, up to Upgrade"
    open_wizard
    run_steps_up_to_upgrade "$1"
    no_notice=$(notice_digest)
    progress_bar_shot "$work/bar-before.png"
    click_step 4 upload_started \
        || fail "the upload did not start: the progress bar did not change in 30 s (firmware-e2e-bar-*.png)"

    step "Escape in the wizard during the upload: it stays, and says that the upload goes on to its end"
    press_in "$wizard" Escape
    wait_notice_changes "$no_notice" || fail "the wizard said nothing after Escape during the upload"
    notice_shown || fail "no notice in the wizard after Escape during the upload"
    escape_notice=$(notice_digest)
    screenshot "$wizard" "$out_dir/firmware-e2e-escape-during-upload.png"
    xwininfo -id "$wizard" 2>/dev/null | grep -q 'Map State: IsViewable' || fail "Escape closed the wizard during the upload"

    step "the main window's close button during the upload: the wizard stays in front and says when the program ends"
    click_close_button "$main"
    wait_notice_changes "$escape_notice" || fail "the wizard did not say that the program ends after the upload"
    notice_shown || fail "no notice in the wizard after the main window's close button"
    wait_until 10 "the wizard in front after the main window's close button" in_front "$wizard" || exit 1
    screenshot "$wizard" "$out_dir/firmware-e2e-close-during-upload.png"
    import -window root "$out_dir/firmware-e2e-close-during-upload-screen.png"

    step "closed twice: the same, once"
    click_close_button "$main"
    # The program may end meanwhile; until then the wizard comes back in front
    # (once the step, which pauses after the upload, lets the program answer).
    wait_until 5 "the wizard in front after the second close, or the editor's end" ended_or_in_front || exit 1

    wait_editor_ended "its window was closed during the upload"

    upload_ended_whole "$uploads" "the close"
}

ended_or_in_front() { ! kill -0 "$editor_pid" 2>/dev/null || in_front "$wizard"; }

# The device answers each packet 300 ms late: the upload lasts some 10 s, time
# enough for what a user does during it.
step "the editor again"
export TRAVIK_SIM_LATENCY=300
start_editor
close_main_during_upload 7

# The same with an upload that fails half-way: the user closed the window and
# is there, and the device is left half-written. The program does not vanish:
# it stays open and the wizard shows the error and how to finish the upgrade.
step "the editor again, with a device whose bootloader refuses block 9"
export TRAVIK_SIM_FAULTS=refuse@block:9
start_editor
unset TRAVIK_SIM_FAULTS TRAVIK_SIM_LATENCY
resets=$(grep -c '^firmware sha256 ' "$TRAVIK_SIM_LOG")
open_wizard
run_steps_up_to_upgrade 8
no_notice=$(notice_digest)
progress_bar_shot "$work/bar-before.png"
click_step 4 upload_started || fail "the upload did not start"

step "the main window's close button during the upload that then fails"
click_close_button "$main"
wait_notice_changes "$no_notice" || fail "the wizard did not say that the program ends after the upload"
alert=$(first_window '^Firmware Upgrade Error$' 30)
[ -n "$alert" ] || fail "no \"Firmware Upgrade Error\" after the failed upload the close waited for"
kill -0 $editor_pid 2>/dev/null || fail "the editor ended after the failed upload"
screenshot "$alert" "$out_dir/firmware-e2e-close-then-failed.png"
grep -q 'the firmware upload failed; the program stays open to show why' "$work/editor.log" \
    || fail "the editor did not say why it stays open"
close_with_return "$alert" "the error alert"
note=$(first_window '^Firmware Upgrade$' "$answer" "$wizard")
[ -n "$note" ] || fail "no note that the device stays in its upgrade mode"
close_with_return "$note" "the note"
[ "$(grep -c '^firmware sha256 ' "$TRAVIK_SIM_LOG")" -eq "$resets" ] || fail "the half-written device was reset"

step "the program stays: the notice has gone, and a later quit is a quit of its own"
settle "$wizard"
! notice_shown || fail "the notice stays after the failed upload"
press_in "$wizard" Escape
wait_window_gone "$wizard" "$answer" || fail "Escape did not close the wizard after the failed upload"
press_in "$main" Escape
wait_editor_ended Escape

step "the editor again"
start_editor
end_during_upload display 9

echo "PASS (${SECONDS} s)"
