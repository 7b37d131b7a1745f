# The firmware upgrade wizard, driven as a user drives it, for the scripts that
# run the editor with the simulated Dalvi V+ and the firmware server
# (tests/e2e/firmware_e2e.sh, tests/windows/upload_session_end_wine.sh).
# Source it after x11.sh. The functions use the script's variables: main (the
# main window), wizard (set by open_wizard), work (the folder the firmware
# server logs into, server.log) and out_dir (screenshots, named after
# wizard_shots: firmware-e2e unless set).

# Makes a firmware image of 6,100 bytes in $work/image.bin (twelve blocks, the
# last one filled up by the upload; with the pauses of the data blocks, long
# enough to break into) and starts the firmware server $1 on it, its pid in
# server_pid, its log in $work/server.log and its address in
# ZORVANE_FIRMWARE_SERVER (exported for the editor). Sets expected to the line
# the simulated device logs once its bootloader holds the image, filled up with
# 0xFF to whole 512-byte blocks.
start_firmware_server()
{
    head -c 6100 /dev/urandom >"$work/image.bin"
    { cat "$work/image.bin"; head -c $((6144 - 6100)) /dev/zero | tr '\0' '\377'; } >"$work/padded.bin"
    expected="firmware sha256 $(sha256sum "$work/padded.bin" | cut -d' ' -f1) 6144"

    "$1" "$work/image.bin" "$work/base_url" >"$work/server.log" 2>&1 &
    server_pid=$!
    wait_until 15 "the firmware server's address" \
        filled_by "$work/base_url" "$server_pid" "the firmware server" "$work/server.log" || exit 1
    export ZORVANE_FIRMWARE_SERVER
    ZORVANE_FIRMWARE_SERVER=$(cat "$work/base_url")
}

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

# The wizard's layout, the one place the scripts know it: sets area to
# (X Y WIDTH HEIGHT) of part $1 in the wizard's window: "step" with $2 the
# step's number (its button), "progress" (the bar), "notice" (over the first
# instruction rows: why a close, or the end of the program, waits for the
# upload) or "device-name" (the Update Device Name button). It is
# FirmwareUpgradeComponent::resized's for the wizard's 514 x 491, which
# FirmwareUpgradeComponentTest checks in process. The wizard asks for a native
# title bar, which the window manager draws around it; a window that comes a
# little larger than its content (as without a window manager) has the content
# in its top left corner inside an even border. Also sets X, Y, WIDTH and
# HEIGHT (geometry).
wizard_area()
{
    geometry "$wizard"
    local border=$(((WIDTH - 514) / 2)) left=$(((WIDTH - 514) / 2 + 257 - 240))
    case $1 in
        step) area=($((left + 96 * $2)) $((border + 92)) 90 20) ;;
        progress) area=($((border + 40)) $((border + 36)) 434 24) ;;
        notice) area=("$left" $((border + 122)) 480 116) ;;
        device-name) area=($((border + 257 - 48)) $((border + 446)) 90 20) ;;
        *) fail "no part \"$1\" in the wizard" ;;
    esac
}

# Clicks step button $1, then runs the command that follows, which waits for the
# step to begin (see click_then).
click_step()
{
    wizard_area step "$1"
    shift
    click_then "$wizard" $((area[0] + area[2] / 2)) $((area[1] + area[3] / 2)) "$@"
}

device_picker='^Choose Your Zorvane Device$'
version_picker='^Firmware Version$'
upgrade_alert='^Firmware Upgrade (Success|Error)$'

# The look of step button $1 now (a digest of its pixels): a disabled button
# looks different from an enabled one.
step_look()
{
    wizard_area step "$1"
    region_digest "$wizard" "${area[@]}" || fail "the wizard has not painted"
}

# Waits until step button $1 looks other than $2, its look while it was
# disabled: the step before it has ended and it has come on.
wait_step_enabled()
{
    wizard_area step "$1"
    wait_region_changes "$wizard" "${area[@]}" "$2" 30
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
        screenshot "$picker" "$out_dir/${wizard_shots:-firmware-e2e}-stuck-picker.png"
        fail "the \"$1\" dialog stayed open after confirming"
    fi
}

# The editor's "Firmware Upgrade" button, the hub warning, then the wizard: sets
# wizard (and WIDTH and HEIGHT to its size, which FirmwareUpgradeComponentTest
# checks).
open_wizard()
{
    local warning_title='^Firmware Upgrader about to start$'
    click_then "$main" $((65 + 47)) $((543 + 11)) appears "$warning_title" "$answer" || fail "no USB hub warning"
    warning=$(first_window "$warning_title" "$answer")
    [ -n "$warning" ] || fail "no USB hub warning"
    screenshot "$warning" "$out_dir/${wizard_shots:-firmware-e2e}-warning.png"
    close_with_return "$warning" "the warning"

    wizard=$(first_window '^Firmware Upgrade$' "$answer")
    [ -n "$wizard" ] || fail "no \"Firmware Upgrade\" wizard"
    geometry "$wizard"
}

# Connect, Erase and Activate, up to the point where Select Version comes on;
# with --t-key, also checks that keys reach the wizard after Connect's picker.
run_steps_up_to_select_version()
{
    step "Connect: the Dalvi V+ is recognised"
    click_step 0 appears "$device_picker" "$answer" || fail "no device picker after Connect"
    pick_in "$device_picker"
    wait_window_named "$wizard" "Firmware Upgrade: Dalvi V+" "$answer" \
        || fail "the wizard is titled \"$(xdotool getwindowname "$wizard")\" after Connect"

    if [ "${1:-}" = --t-key ]; then
        step "keys reach the wizard after the port picker closed (T)"
        check_t_key_reaches_wizard "Firmware Upgrade"
    fi

    step "Erase: the device restarts into its bootloader"
    local activate_off
    activate_off=$(step_look 2)
    # The step holds the program for 1.3 s while the device restarts.
    click_step 1 wait_step_enabled 2 "$activate_off" || fail "Activate did not come on after Erase"

    step "Activate: the bootloader's port"
    activate_bootloader
}

# Activate, with the bootloader's port picked, until Select Version comes on.
activate_bootloader()
{
    local select_off
    select_off=$(step_look 3)
    click_step 2 appears "$device_picker" "$answer" || fail "no device picker after Activate"
    pick_in "$device_picker"
    wait_step_enabled 3 "$select_off" || fail "Select Version did not come on after Activate"
}

# Connect, Erase, Activate and Select Version, up to the point where Upgrade
# comes on. $1: the number of images the server has sent so far (the first
# run also checks the T key).
run_steps_up_to_upgrade()
{
    if [ "$1" -eq 0 ]; then
        run_steps_up_to_select_version --t-key
    else
        run_steps_up_to_select_version
    fi

    step "Select Version: the server's Dalvi V+ image"
    local upgrade_off
    upgrade_off=$(step_look 4)
    click_step 3 appears "$version_picker" "$answer" || fail "no version picker after Select Version"
    pick_in "$version_picker"
    wait_until 15 "the server to be asked for the image (request $(($1 + 1)))" image_requests_above "$1" || exit 1
    # The download ends, and Upgrade comes on, a moment after the request.
    if ! wait_step_enabled 4 "$upgrade_off"; then
        [ -z "$(windows_named '^Firmware Donwload$')" ] || fail "the download failed (\"Firmware Donwload\")"
        fail "Upgrade did not come on after the download"
    fi
}

# Succeeds once the server has been asked for the image more than $1 times.
image_requests_above()
{
    local requests
    requests=$(grep -c '^/fw/dalvi_v_plus_1_3.bin$' "$work/server.log") || true
    echo "$requests requests; the server's log: $(tail -3 "$work/server.log")"
    [ "$requests" -gt "$1" ]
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
    activate_bootloader
    upgrade_off=$(step_look 4)
    click_step 3 appears "$version_picker" "$answer" || fail "no version picker after Select Version"
    pick_in "$version_picker"
    wait_step_enabled 4 "$upgrade_off" || fail "Upgrade did not come on after the download"
    upgrade_ends_in "Firmware Upgrade Success" "the continued upgrade"
    close_with_return "$alert" "the success alert"
}

# The wizard's progress bar, as an image in file $1.
progress_bar_shot()
{
    wizard_area progress
    import -window "$wizard" -crop "${area[2]}x${area[3]}+${area[0]}+${area[1]}" +repage "$1"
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
    wait_until 30 "the progress bar to move (the upload to begin)" bar_moved && return 0
    cp "$work/bar-before.png" "$out_dir/${wizard_shots:-firmware-e2e}-bar-before.png"
    cp "$work/bar-0.png" "$out_dir/${wizard_shots:-firmware-e2e}-bar-last.png" 2>/dev/null || true
    return 1
}

bar_moved()
{
    progress_bar_shot "$work/bar-0.png" || { echo "no shot of the bar"; return 1; }
    different_images "$work/bar-before.png" "$work/bar-0.png" || { echo "the bar as before"; return 1; }
}

# The wizard's notice: a digest of its pixels now.
notice_digest()
{
    wizard_area notice
    region_digest "$wizard" "${area[@]}" || fail "the wizard has not painted"
}

# Waits until the notice looks other than $1.
wait_notice_changes()
{
    wizard_area notice
    wait_region_changes "$wizard" "${area[@]}" "$1" "$answer"
}

# True when the notice shows: the inside of its box, just within its top left
# corner, has the notice's background colour.
notice_shown()
{
    wizard_area notice
    [ "$(import -window "$wizard" png:- 2>/dev/null \
            | convert png:- -crop 1x1+$((area[0] + 2))+$((area[1] + 2)) +repage -format '%[hex:p{0,0}]' info:-)" = FFF0B3 ]
}

# The client window at the top of the window manager's stacking order, as a
# decimal id like xdotool's.
top_window()
{
    local ids
    ids=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed 's/.*# //') || return 1
    printf '%d\n' "${ids##*, }"
}

# True when window $1 is on top of every other window and the active one.
in_front() { [ "$(top_window)" = "$1" ] && [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# Clicks the close button that the window manager draws in the title bar of
# window $1, as a user does: openbox raises and focuses the window when the
# button is pressed, and asks it to close (WM_DELETE_WINDOW) when it is let go.
# In Debian's openbox settings (theme Clearlooks, title layout NLIMC) the close
# button is the last one on the right of the title bar, its centre 11 px in
# from the frame's right edge, half-way down the title bar.
click_close_button()
{
    local frame fx fy fw
    frame=$(xwininfo -children -id "$1" | awk '/Parent window id:/ { print $4 }')
    eval "$(xwininfo -id "$frame" | awk '/Absolute upper-left X:/ { print "fx=" $4 }
                                         /Absolute upper-left Y:/ { print "fy=" $4 }
                                         /^ *Width:/ { print "fw=" $2 }')"
    geometry "$1"
    move_pointer $((fx + fw - 11)) $(((fy + Y) / 2))
    sleep 0.2
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
}
