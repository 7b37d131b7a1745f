#!/usr/bin/env bash
# A firmware upload holds the end of the desktop session on Windows, as a
# signal's quit waits for it on Linux: DalviVPlusTravik.exe under Wine, on the
# Wine session's Xvfb with openbox, with the simulated Dalvi V+
# (TRAVIK_MIDI=simulated) and the firmware server on 127.0.0.1. The wizard goes
# up to Upgrade as a user takes it; during the upload the session ends (wineboot
# --end-session). The editor may not let the session end cut the upload: it
# says once that it finishes the upload first, and ends by itself, with status
# 0, once the bootloader holds the whole image (the simulated device's log).
#
# usage: upload_session_end_wine.sh WINE_RUN EDITOR_EXE FIRMWARE_SERVER X11_PAINTED OUTPUT_DIR
#   FIRMWARE_SERVER and X11_PAINTED from the Linux build (tests/e2e);
#   TRAVIK_WINE_STATE names the Wine session (scripts/windows/wine-session.sh)
#   and TRAVIK_BUILD_INFO the build's TravikVersion.sh
set -euo pipefail

source "$(dirname "$0")/../../scripts/lib/x11.sh"
source "$(dirname "$0")/../../scripts/lib/wizard.sh"

if [ $# -ne 5 ]; then
    echo "usage: $0 WINE_RUN EDITOR_EXE FIRMWARE_SERVER X11_PAINTED OUTPUT_DIR" >&2
    exit 2
fi

wine_run=$(realpath "$1")
editor_exe=$(realpath "$2")
[ -x "$3" ] || fail "no firmware server at $3: build the Linux version first (scripts/build.sh)"
[ -x "$4" ] || fail "no window probe at $4: build the Linux version first (scripts/build.sh)"
firmware_server=$(realpath "$3")
export TRAVIK_X11_PAINTED
TRAVIK_X11_PAINTED=$(realpath "$4")
out_dir=$5
mkdir -p "$out_dir"
out_dir=$(realpath "$out_dir")
wizard_shots=upload-wine

editor_command=("$wine_run" "$editor_exe")

begin_wine_test upload-wine
server_pid=""
wineboot_pid=""
stop_at_exit server_pid wineboot_pid
show_at_failure server.log wineboot.log

# ------------------------------------------------------------------------------
step "firmware image and server"
start_firmware_server "$firmware_server"

# ------------------------------------------------------------------------------
step "the editor"
device_log="$work/device.log"
TRAVIK_MIDI=simulated TRAVIK_SIM_LOG="Z:${device_log//\//\\}" start_editor --limit 90

# ------------------------------------------------------------------------------
step "Firmware Upgrade: the hub warning, then the wizard"
open_wizard
run_steps_up_to_upgrade 0

step "Upgrade, and the desktop session ends during the upload"
progress_bar_shot "$work/bar-before.png"
click_step 4 upload_started || fail "the upload did not start: the progress bar did not change in 30 s"
# wineboot waits for the programs' answers: in the background.
timeout 90 "$wine_run" wineboot --end-session </dev/null >"$work/wineboot.log" 2>&1 &
wineboot_pid=$!

wait_editor_ended "the session's end"
wait "$wineboot_pid" || true
wineboot_pid=""

step "the bootloader got the whole image, and the editor said it would finish first"
[ -s "$device_log" ] || fail "the simulated device logged nothing"
[ "$(grep -c '^firmware sha256 ' "$device_log")" -eq 1 ] || fail "not exactly one firmware line: $(cat "$device_log")"
grep -qx "$expected" "$device_log" || fail "the bootloader holds something else: $(grep '^firmware' "$device_log"), expected $expected"
[ "$(grep -c 'finishing the firmware upload first, about [0-9]* s more' "$work/editor.log")" -eq 1 ] \
    || fail "the editor did not say exactly once that it finishes the upload first"
find "$WINEPREFIX/drive_c/users" -name recovery.travik-set -delete 2>/dev/null || true
echo PASS
