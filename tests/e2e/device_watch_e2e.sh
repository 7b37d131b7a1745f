#!/usr/bin/env bash
# The editor finding the Dalvi V+ by itself, as a process under its own Xvfb
# and window manager with the simulated device (TRAVIK_MIDI=simulated), which
# TRAVIK_SIM_PRESSES plugs in and out. A device found in its upgrade mode at
# start is offered the end of its upgrade: accepted, the firmware wizard opens
# for the Dalvi V+ where "Continue Upgrade" leads; "Not Now" leaves the editor
# as it was. The device plugged out and in again puts the "USB" lamp out and
# lights it, without a click. What the view decides is checked in process
# (tests/ui/DeviceWatchViewTest.cpp); this checks the start of the real program.
#
# usage: device_watch_e2e.sh EDITOR OUTPUT_DIR
#   with TRAVIK_X11_PAINTED naming the window probe travik_x11_painted and
#   TRAVIK_BUILD_INFO the build's TravikVersion.sh (ctest sets both; see
#   scripts/lib/x11.sh)
#
# Screenshots go to OUTPUT_DIR (device-watch-e2e*.png).
set -euo pipefail

source "$(dirname "$0")/../../scripts/lib/x11.sh"
begin_editor_test device-watch-e2e "EDITOR OUTPUT_DIR" "$@"
about_pattern="^About $(pattern_for "$TRAVIK_APP_NAME")\$"

# The "USB" lamp's lens (942, 134 in the view): "lit" when it shows green.
usb_lamp()
{
    local rgb
    rgb=$(import -window "$main" -crop 1x1+942+134 +repage -depth 8 rgb:- | od -An -tu1)
    # shellcheck disable=SC2086 # three numbers
    set -- $rgb
    if [ "$2" -gt $(($1 + 60)) ] && [ "$2" -gt $(($3 + 60)) ]; then echo lit; else echo out; fi
}

# Succeeds when the "USB" lamp is $1 (lit or out), printing what it is.
usb_lamp_is()
{
    settle "$main"
    local state
    state=$(usb_lamp)
    echo "the USB lamp $state"
    [ "$state" = "$1" ]
}

# The offer to finish a cut-off upgrade.
wait_offer()
{
    offer=$(first_window '^Unfinished Firmware Upgrade$' 20)
    [ -n "$offer" ] || fail "no offer to finish the upgrade ($1)"
}

# Ends the editor with Escape in its main window.
end_editor()
{
    press_in "$main" Escape
    wait_editor_ended "Escape"
}

# ------------------------------------------------------------------------------
mkdir -p "$work/settings"
export TRAVIK_SETTINGS_DIR="$work/settings"
# The device is in its upgrade mode from the editor's start: its bootloader's
# port is listed in place of its own before the window shows.
printf 'plug upgrade\n' >"$work/in-upgrade-mode"

# ------------------------------------------------------------------------------
step "in its upgrade mode at start: the offer, then the wizard for the Dalvi V+"
TRAVIK_SIM_PRESSES="$work/in-upgrade-mode" start_editor
wait_offer "at start"
screenshot "$offer" "$out_dir/device-watch-e2e-offer.png"
press_in "$offer" Return
wait_window_gone "$offer" 10 || fail "the offer stayed open after Return"

warning=$(first_window '^Firmware Upgrader about to start$' 10)
[ -n "$warning" ] || fail "no USB hub warning before the wizard"
press_in "$warning" Return
wizard=$(first_window '^Firmware Upgrade: Dalvi V\+$' 10)
[ -n "$wizard" ] || fail "no wizard for the Dalvi V+ after \"Continue Upgrade\""
screenshot "$wizard" "$out_dir/device-watch-e2e-wizard.png"
press_in "$wizard" Escape
wait_window_gone "$wizard" 10 || fail "Escape did not close the wizard"
end_editor

# ------------------------------------------------------------------------------
step "\"Not Now\": the editor goes on as before, and asks no more"
TRAVIK_SIM_PRESSES="$work/in-upgrade-mode" start_editor
wait_offer "at the second start"
press_in "$offer" Escape
wait_window_gone "$offer" 10 || fail "the offer stayed open after Escape"
# The view has the keys again: F1 opens the About box, and no wizard came.
press_in "$main" F1
about=$(first_window "$about_pattern" 10)
[ -n "$about" ] || fail "F1 after \"Not Now\" opened no About box"
[ -z "$(windows_named 'Firmware Upgrade')" ] || fail "a firmware window opened after \"Not Now\""
press_in "$about" Escape
wait_window_gone "$about" 10 || fail "Escape did not close the About box"
end_editor

# ------------------------------------------------------------------------------
step "plugged out and in: the USB lamp follows, without a click"
mkfifo "$work/cable"
TRAVIK_SIM_PRESSES="$work/cable" start_editor
wait_until 10 "the USB lamp lit by the device plugged in at start" usb_lamp_is lit
screenshot "$main" "$out_dir/device-watch-e2e-found.png"
echo unplug >"$work/cable"
wait_until 10 "the USB lamp out after unplug" usb_lamp_is out
screenshot "$main" "$out_dir/device-watch-e2e-unplugged.png"
echo plug >"$work/cable"
wait_until 10 "the USB lamp lit after plug" usb_lamp_is lit
end_editor

echo "PASS (${SECONDS} s)"
