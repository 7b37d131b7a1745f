#!/usr/bin/env bash
# The editor from start to end, as a user drives it: under its own Xvfb and
# window manager, with the simulated Dalvi V+ (TRAVIK_MIDI=simulated), settings
# and device log in a temporary folder, keys and clicks from xdotool. What a
# view test can drive in process (layouts, labels, the lists the boxes and
# dialogs offer) is checked there (tests/ui); this checks what needs the
# process, the window manager and X: keys from the first frame and after
# dialogs, the single instance, the exit status and the settings written at
# the end.
#
# usage: editor_e2e.sh EDITOR TRAVIK READ_SETTINGS OUTPUT_DIR
#   with TRAVIK_X11_PAINTED naming the window probe travik_x11_painted and
#   TRAVIK_BUILD_INFO the build's TravikVersion.sh (ctest sets both; see
#   scripts/lib/x11.sh)
#
# Screenshots go to OUTPUT_DIR (editor-e2e*.png).
set -euo pipefail

source "$(dirname "$0")/../../scripts/lib/x11.sh"
begin_editor_test editor-e2e "EDITOR TRAVIK READ_SETTINGS OUTPUT_DIR" "$@"
about_pattern="^About $(pattern_for "$TRAVIK_APP_NAME")\$"

# Presses F1 in the main window and closes the About box it opens with Escape.
about_from_f1()
{
    press_in "$main" F1
    local about
    about=$(wait_for_window "$about_pattern" 10)
    [ -n "$about" ] || fail "F1 $1 opened no About box"
    press_in "$about" Escape
    wait_window_gone "$about" 10 || fail "Escape did not close the About box"
}

# Picks item $1 of the $2 items of the combo box menu that has just opened.
pick_menu_item()
{
    local menu
    menu=$(wait_for_window '^menu$' 10)
    [ -n "$menu" ] || fail "no menu opened"
    geometry "$menu"
    move_pointer $((X + WIDTH / 2)) $((Y + HEIGHT * (2 * $1 - 1) / (2 * $2)))
    settle "$menu"
    # A menu takes no click in its first 250 ms (that would be the release of
    # the click that opened it). A second click after a first one that was
    # taken lands on the main window under the closed menu (the Firmware
    # Upgrade button sits there), so click again only when the menu is still
    # open long after the first.
    sleep "$(scaled 1)"
    local tries
    for tries in 1 2 3; do
        xdotool mousedown 1
        settle "$menu"
        xdotool mouseup 1
        wait_window_gone "$menu" 5 && return 0
    done
    fail "the menu stayed open"
}

# Saves the area of control id 9's button (the panel's ninth button at (740, 58)
# in the panel, which starts at y 64) to $work/$1.png, with the pointer away from
# it so that it is not drawn highlighted.
shoot_control_9()
{
    geometry "$main"
    move_pointer $((X + 900)) $((Y + 30))
    settle "$main"
    import -window "$main" -crop 60x36+740+122 +repage "$work/$1.png"
}

# The number of pixels that differ between two pictures.
pixels_differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# Waits until control 9's button looks as in $work/$1.png again, shooting it to
# $work/$2.png; fails, naming $3, when it does not within 10 s.
wait_control_9_like()
{
    wait_until 10 "control 9's button to look as in $1.png: $3" control_9_like "$1" "$2" || exit 1
}

control_9_like()
{
    shoot_control_9 "$2"
    local differing
    differing=$(pixels_differing "$work/$1.png" "$work/$2.png")
    echo "$differing pixels differ"
    [ "$differing" = 0 ]
}

# Connect (choosing the Dalvi V+), then Send Data, closing its alert after
# saving a screenshot of it to $1 when given. The port dialog's Connect button
# sits 10 px in from the bottom right corner, left of Cancel (both 100 x 30):
# its centre is 160 px from the right edge and 25 px from the bottom.
connect_and_send()
{
    local dialog alert
    click_then "$main" $((343 + 47)) $((543 + 11)) appears '^Select your device$' 10 \
        || fail "no \"Select your device\" dialog"
    dialog=$(wait_for_window '^Select your device$' 10)
    geometry "$dialog"
    click_then "$dialog" $((WIDTH - 160)) $((HEIGHT - 25)) wait_window_gone "$dialog" 10 \
        || fail "the port dialog stayed open after Connect (no \"Dalvi V+\" listed?)"
    click_then "$main" $((449 + 47)) $((543 + 11)) appears '^Send Mapping$' 10 || fail "no \"Send Mapping\" alert"
    alert=$(wait_for_window '^Send Mapping$' 10)
    [ -z "${1:-}" ] || screenshot "$alert" "$1"
    press_in "$alert" Return
    wait_window_gone "$alert" 10 || fail "the alert did not close on Return"
}

mkdir -p "$work/settings" "$work/settings-second"
export TRAVIK_SIM_LOG="$work/device.log"

# ------------------------------------------------------------------------------
step "start: one window with the title"
TRAVIK_SETTINGS_DIR="$work/settings" start_editor
[ "$(wc -l <<<"$main_windows")" -eq 1 ] || fail "more than one main window"
[ "$(xdotool getwindowname "$main")" = "$TRAVIK_WINDOW_TITLE" ] || fail "title is \"$(xdotool getwindowname "$main")\""


step "screenshot"
# Once the first frame is there, the view's light grey ground shows where the
# screen around the window stays black.
wait_painted "$main" || fail "the main window has not painted"
geometry "$main"
import -window root "$out_dir/editor-e2e.png"
pixel=$(convert "$out_dir/editor-e2e.png" -format "%[pixel:p{$((X + 5)),$((Y + 5))}]" info:)
case "$pixel" in
    "srgb(238,238,238)"|"gray(238)"|"grey(238)") ;;
    *) fail "the window shows $pixel where the view's ground should be" ;;
esac
echo "screenshot: $out_dir/editor-e2e.png"

# ------------------------------------------------------------------------------
step "F1 before any click opens the About box"
# The window is active but nothing in it has been clicked: the view's keys must
# work all the same.
about_from_f1 "before any click"

# ------------------------------------------------------------------------------
step "a second start opens no second window and ends on its own"
status=0
TRAVIK_SETTINGS_DIR="$work/settings-second" timeout $(scaled 20) "$editor" >"$work/second.log" 2>&1 || status=$?
[ $status -eq 0 ] || fail "the second start ended with status $status"
[ "$(windows_named "$main_pattern" | wc -l)" -eq 1 ] || fail "a second main window opened"
kill -0 $editor_pid 2>/dev/null || fail "the first instance ended"
[ -z "$(ls -A "$work/settings-second")" ] || fail "the second start wrote settings"

# ------------------------------------------------------------------------------
step "Send Data with no device chosen sends nothing"
click_then "$main" $((449 + 47)) $((543 + 11)) appears '^Send Mapping$' 10 || fail "no \"Send Mapping\" alert"
alert=$(wait_for_window '^Send Mapping$' 10)
screenshot "$alert" "$work/alert-failed.png"
press_in "$alert" Return
wait_window_gone "$alert" 10 || fail "the alert did not close on Return"
[ ! -s "$TRAVIK_SIM_LOG" ] || fail "the device received a transfer without a chosen port"

# ------------------------------------------------------------------------------
step "Connect and Send Data: \"Done!\" and the device got the Mackie factory map"
connect_and_send "$out_dir/editor-e2e-done.png"

"$travik" bytes 1 >"$work/expected.log"
[ -s "$TRAVIK_SIM_LOG" ] || fail "the simulated device received no complete transfer"
diff -u "$work/expected.log" "$TRAVIK_SIM_LOG" >&2 || fail "the device received something else than the Mackie factory map"
# X shows no text: the failure's message ("No device selected") and "Done!"
# must at least look different.
if compare -metric AE "$work/alert-failed.png" "$out_dir/editor-e2e-done.png" null: 2>/dev/null; then
    fail "the alert after a successful transfer looks like the one after a failed one"
fi

# ------------------------------------------------------------------------------
step "F1 after a control click, Connect and Send Data opens the About box"
# Control id 9: the panel's ninth button; a click selects it.
click_in "$main" $((740 + 30)) $((64 + 58 + 18))
connect_and_send
about_from_f1 "after Connect and Send Data"

# ------------------------------------------------------------------------------
step "R relabels an edited button after Connect and Send Data"
# Control 9 selected, then User Defined, the mode box's fourth item.
click_in "$main" $((740 + 30)) $((64 + 58 + 18))
click_in "$main" $((45 + 100)) $((511 + 11))
pick_menu_item 4 4
shoot_control_9 control-9-factory
# CC is the message-type box's second item: the label becomes CC60.
click_in "$main" $((275 + 55)) $((511 + 11))
pick_menu_item 2 3
shoot_control_9 control-9-edited
[ "$(pixels_differing "$work/control-9-factory.png" "$work/control-9-edited.png")" != 0 ] \
    || fail "choosing CC did not relabel control 9"
connect_and_send
press_in "$main" r
wait_control_9_like control-9-factory control-9-after-r "R left the edited control 9 as it was"

# ------------------------------------------------------------------------------
step "Ctrl+Z and Ctrl+Shift+Z undo and redo an edit; Ctrl+Z after R brings it back"
# Control 9 is still selected in User Defined; CC again makes it CC60.
click_in "$main" $((275 + 55)) $((511 + 11))
pick_menu_item 2 3
wait_control_9_like control-9-edited control-9-edited-again "choosing CC did not relabel control 9"
press_in "$main" ctrl+z
wait_control_9_like control-9-factory control-9-undone "Ctrl+Z did not bring back control 9's old label"
press_in "$main" ctrl+shift+z
wait_control_9_like control-9-edited control-9-redone "Ctrl+Shift+Z did not bring back control 9's edited label"
press_in "$main" r
wait_control_9_like control-9-factory control-9-reset "R left the edited control 9 as it was"
press_in "$main" ctrl+z
wait_control_9_like control-9-edited control-9-reset-undone "Ctrl+Z after R did not bring the edit of control 9 back"
kill -0 $editor_pid 2>/dev/null || fail "the editor ended on Ctrl+Z"
cp "$work"/control-9-*.png "$out_dir/"
# Back to Mackie, the mode the settings are checked for at the end.
click_in "$main" $((45 + 100)) $((511 + 11))
pick_menu_item 1 4

# ------------------------------------------------------------------------------
step "R and F1 with a control button selected"
# Control id 1: the panel's first button, (60, 58) in the panel, which starts
# at y 64 in the view; a click selects it and gives it the keyboard focus.
click_in "$main" $((60 + 30)) $((64 + 58 + 18))
press_in "$main" r
# Painting again means the editor has handled the key.
kill -0 $editor_pid 2>/dev/null && wait_painted "$main" 10 || fail "the editor ended on R"
[ "$(windows_named "$main_pattern" | wc -l)" -eq 1 ] || fail "the main window went away on R"

press_in "$main" F1
about=$(wait_for_window "$about_pattern" 10)
[ -n "$about" ] || fail "F1 opened no About box"
press_in "$about" Escape
wait_window_gone "$about" 10 || fail "Escape did not close the About box"

# ------------------------------------------------------------------------------
step "Ctrl+O and Ctrl+S open Load and Save, also after the editor missed Alt going up"
let_go_elsewhere alt "$main"
for shortcut in "ctrl+o Load Mapping" "ctrl+s Save Mapping"; do
    keys=${shortcut%% *}
    title=${shortcut#* }
    press_in "$main" "$keys"
    chooser=$(wait_for_window "^$title\$" 10)
    [ -n "$chooser" ] || fail "$keys opened no \"$title\" chooser"
    # Escape is the chooser's Cancel; it goes only to the chooser (in the main
    # window it would end the program). It does so even after the editor missed
    # Ctrl going up, as it may while the chooser opens.
    let_go_elsewhere ctrl "$chooser"
    press_in "$chooser" Escape
    wait_window_gone "$chooser" 10 || fail "Escape did not close the \"$title\" chooser"
done
kill -0 $editor_pid 2>/dev/null || fail "the editor ended while its choosers were open"

# ------------------------------------------------------------------------------
step "Escape asks about the edited User Defined map; Discard (its key D) ends the program"
press_in "$main" Escape
question=$(wait_for_window '^Unsaved Changes$' 10)
[ -n "$question" ] || fail "Escape with an edited map did not ask before ending"
press_in "$question" d
wait_editor_ended Discard

# ------------------------------------------------------------------------------
step "the settings file holds the four maps"
settings_file="$work/settings/DalviVPlus.conf"
[ -f "$settings_file" ] || fail "no settings file $settings_file"
modes=$("$read_settings" "$work/settings" modes) || fail "the settings file has no maps"
maps=$(grep -o '<map ' <<<"$modes" | wc -l)
[ "$maps" -eq 4 ] || fail "the settings hold $maps maps, not 4: $modes"
for slug in Mackie Logic "Pro Tools" "User Defined"; do
    grep -q "mode=\"$slug\"" <<<"$modes" || fail "no $slug map in the settings"
done
grep -q 'current="Mackie"' <<<"$modes" || fail "the settings do not name Mackie as current"

# ------------------------------------------------------------------------------
step "with the system's MIDI service the editor prints no ALSA lines"
# Where there is no ALSA sequencer (as in a container), ALSA would print its own
# error on the terminal; the editor keeps it off.
mkdir -p "$work/settings-alsa"
status=0
TRAVIK_MIDI= TRAVIK_QUIT_AFTER_FIRST_PAINT=1 TRAVIK_SETTINGS_DIR="$work/settings-alsa" \
    timeout 30 "$editor" >"$work/alsa.out" 2>"$work/alsa.err" || status=$?
[ $status -eq 0 ] || fail "the editor with the system's MIDI service ended with status $status"
! grep -q 'ALSA lib' "$work/alsa.err" || fail "the editor printed ALSA's lines: $(cat "$work/alsa.err")"

echo "PASS (${SECONDS} s)"
