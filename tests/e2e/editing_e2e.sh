#!/usr/bin/env bash
# The editor's editing helpers in the real window, as a user drives them under
# Xvfb and a window manager with xdotool: the value box taking typed note
# names, the arrow keys and Home/End, each edit taken back by Ctrl+Z.
# The cases themselves are the view tests' (tests/ui); this shows that the keys
# and the wheel reach the box through X and the window manager.
#
# usage: editing_e2e.sh EDITOR TRAVIK READ_SETTINGS OUTPUT_DIR
#   with TRAVIK_X11_PAINTED and TRAVIK_BUILD_INFO set (see scripts/lib/x11.sh)
#
# Screenshots go to OUTPUT_DIR (editing-e2e-*.png).
set -euo pipefail

source "$(dirname "$0")/../../scripts/lib/x11.sh"
begin_editor_test editing-e2e "EDITOR TRAVIK READ_SETTINGS OUTPUT_DIR" "$@"

# The value box (the fourth box, 200 x 22 at (555, 511) in the view).
value_box_x=$((555 + 100))
value_box_y=$((511 + 11))

# Picks item $1 of the $2 items of the combo box menu that has just opened.
pick_menu_item()
{
    local menu tries
    menu=$(wait_for_window '^menu$' 10)
    [ -n "$menu" ] || fail "no menu opened"
    geometry "$menu"
    move_pointer $((X + WIDTH / 2)) $((Y + HEIGHT * (2 * $1 - 1) / (2 * $2)))
    settle "$menu"
    # A menu takes no click in its first 250 ms.
    sleep "$(scaled 1)"
    for tries in 1 2 3; do
        xdotool mousedown 1
        settle "$menu"
        xdotool mouseup 1
        wait_window_gone "$menu" 5 && return 0
    done
    fail "the menu stayed open"
}

# The top left corner of control $1's button in the view: the panel starts at
# y 64, its buttons are 60 x 36, 85 px apart in rows of 10 that are 64 px apart.
control_x() { echo $((60 + 85 * (($1 - 1) % 10))); }
control_y() { echo $((64 + 58 + 64 * (($1 - 1) / 10))); }

# Clicks control $1 (with xdotool's modifier keys $2 held, when given).
click_control()
{
    local x y
    x=$(($(control_x "$1") + 30))
    y=$(($(control_y "$1") + 18))
    if [ -n "${2:-}" ]; then
        ready "$main"
        xdotool keydown "$2"
        click_in "$main" $x $y
        xdotool keyup "$2"
    else
        click_in "$main" $x $y
    fi
}

# Saves control $1's button to $work/$2.png, with the pointer away from it.
shoot_control()
{
    geometry "$main"
    move_pointer $((X + 900)) $((Y + 30))
    settle "$main"
    import -window "$main" -crop "60x36+$(control_x "$1")+$(control_y "$1")" +repage "$work/$2.png"
}
shoot_control_9() { shoot_control 9 "$1"; }

pixels_differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# Control $1 looks as in $work/$2.png ($3 = same) or not ($3 = other), within 10 s.
control_looks()
{
    local id=$1 label=$2 want=$3
    control_check()
    {
        shoot_control "$id" now
        local n
        n=$(pixels_differing "$work/$label.png" "$work/now.png")
        echo "$n pixels differ from $label"
        if [ "$want" = same ]; then [ "$n" = 0 ]; else [ "$n" != 0 ]; fi
    }
    wait_until 10 "control $id to look $want as $label" control_check
}
control_9_looks() { control_looks 9 "$1" "$2"; }

# Clicks the value box, which opens its pop-up and gives the box the focus, and
# closes the pop-up with Escape.
focus_value_box()
{
    click_in "$main" $value_box_x $value_box_y
    local menu
    menu=$(wait_for_window '^menu$' 10)
    [ -n "$menu" ] || fail "the value box opened no pop-up"
    # A pop-up menu takes no focus of its own: the key goes to the main window,
    # which hands it to the menu while the menu is open.
    settle "$menu"
    xdotool key Escape
    wait_window_gone "$menu" 10 || fail "Escape did not close the value box's pop-up"
    kill -0 $editor_pid 2>/dev/null || fail "Escape in the pop-up ended the editor"
}

# ------------------------------------------------------------------------------
step "the editor, with two recent files from an earlier run"
mkdir -p "$work/settings"
export TRAVIK_SIM_LOG="$work/device.log"
wait_for_single_instance_lock

# Two recent files from an earlier run: a User Defined map whose control 9
# sends CC7, and one that has gone since.
"$travik" factory "User Defined" -o "$work/kept.travik"
"$travik" set "$work/kept.travik" 9 CC 1 7
cat >"$work/settings/DalviVPlus.conf" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="recentMapFiles" val="$work/kept.travik&#10;$work/gone.travik"/>
</PROPERTIES>
XML

TRAVIK_SETTINGS_DIR="$work/settings" "$editor" >"$work/editor.log" 2>&1 &
editor_pid=$!
main=$(wait_for_window "$main_pattern" 20)
[ -n "$main" ] || fail "no main window"
wait_painted "$main" || fail "the main window has not painted"

# Control 9 selected, then User Defined, the mode box's fourth item.
click_in "$main" $((740 + 30)) $((64 + 58 + 18))
click_in "$main" $((45 + 100)) $((511 + 11))
pick_menu_item 4 4
shoot_control_9 factory

# ------------------------------------------------------------------------------
step "a typed note name sets the value; Ctrl+Z takes it back"
focus_value_box
ready "$main"
xdotool type --delay 50 "c#3"
settle "$main"
import -window "$main" "$out_dir/editing-e2e-typed.png"
xdotool key Return
control_9_looks factory other
shoot_control_9 typed
cp "$work/typed.png" "$out_dir/editing-e2e-control-9-typed.png"
press_in "$main" ctrl+z
control_9_looks factory same

# ------------------------------------------------------------------------------
step "End, Home and the arrow keys step the value; each is one undo step"
press_in "$main" ctrl+shift+z
control_9_looks typed same
focus_value_box
press_in "$main" End
control_9_looks typed other
shoot_control_9 end
press_in "$main" Home
control_9_looks end other
shoot_control_9 home
press_in "$main" Down
control_9_looks home other
import -window "$main" "$out_dir/editing-e2e-stepped.png"
press_in "$main" ctrl+z
control_9_looks home same
press_in "$main" ctrl+z
control_9_looks end same
press_in "$main" ctrl+z
control_9_looks typed same

# ------------------------------------------------------------------------------
step "text that names no value changes nothing, and Escape drops it"
focus_value_box
ready "$main"
xdotool type --delay 50 "c#x"
xdotool key Return
settle "$main"
control_9_looks typed same
press_in "$main" Escape
settle "$main"
kill -0 $editor_pid 2>/dev/null || fail "Escape in the value's entry ended the editor"
control_9_looks typed same

# ------------------------------------------------------------------------------
step "Ctrl+C on one button and Ctrl+V on another; Ctrl+Z takes the paste back"
click_control 9
press_in "$main" ctrl+c
click_control 1
shoot_control 1 one-before
press_in "$main" ctrl+v
control_looks 1 one-before other
shoot_control 1 one-pasted
press_in "$main" ctrl+z
control_looks 1 one-before same
press_in "$main" ctrl+shift+z
control_looks 1 one-pasted same

# ------------------------------------------------------------------------------
step "Shift+click and a drag select several; the channel box sets them all as one step"
# The channel box: the third box, 110 x 22 at (425, 511); channel 10 of 16.
channel_box_x=$((425 + 55))
click_control 1
click_control 3 shift
import -window "$main" "$out_dir/editing-e2e-shift-selected.png"
click_in "$main" $channel_box_x $value_box_y
pick_menu_item 10 16
press_in "$main" ctrl+z
press_in "$main" ctrl+shift+z

# A drag from control 41 to control 32 sweeps 31, 32, 41 and 42; channel 5.
geometry "$main"
ready "$main"
move_pointer $((X + $(control_x 41) + 30)) $((Y + $(control_y 41) + 18))
settle "$main"
xdotool mousedown 1
settle "$main"
move_pointer $((X + $(control_x 42) + 20)) $((Y + $(control_y 42) + 10))
settle "$main"
move_pointer $((X + $(control_x 32) + 30)) $((Y + $(control_y 32) + 18))
settle "$main"
xdotool mouseup 1
settle "$main"
import -window "$main" "$out_dir/editing-e2e-dragged.png"
click_in "$main" $channel_box_x $value_box_y
pick_menu_item 5 16

# ------------------------------------------------------------------------------
step "Ctrl+Shift+O offers the recent files; the first loads, the gone one is said so"
click_control 9
shoot_control_9 before-recent
press_in "$main" ctrl+shift+o
menu=$(wait_for_window '^menu$' 10)
[ -n "$menu" ] || fail "Ctrl+Shift+O opened no menu"
settle "$menu"
import -window root "$out_dir/editing-e2e-recent-menu.png"
xdotool key Down Return
wait_window_gone "$menu" 10 || fail "the recent files' menu stayed open"
control_9_looks before-recent other
shoot_control_9 loaded-cc7

press_in "$main" ctrl+shift+o
menu=$(wait_for_window '^menu$' 10)
[ -n "$menu" ] || fail "Ctrl+Shift+O opened no menu the second time"
settle "$menu"
xdotool key Down Down Return
wait_window_gone "$menu" 10 || fail "the recent files' menu stayed open"
alert=$(wait_for_window '^Load Mapping$' 10)
[ -n "$alert" ] || fail "choosing a file that has gone said nothing"
screenshot "$alert" "$out_dir/editing-e2e-recent-gone.png"
press_in "$alert" Return
wait_window_gone "$alert" 10 || fail "the alert did not close on Return"
control_9_looks loaded-cc7 same

# Load File's right click offers the same menu; Escape closes it.
geometry "$main"
click_x=$((X + 555 + 47))
ready "$main"
move_pointer $click_x $((Y + 543 + 11))
settle "$main"
xdotool click 3
menu=$(wait_for_window '^menu$' 10)
[ -n "$menu" ] || fail "Load File's right click opened no menu"
settle "$menu"
xdotool key Escape
wait_window_gone "$menu" 10 || fail "Escape did not close the recent files' menu"
kill -0 $editor_pid 2>/dev/null || fail "Escape in the recent files' menu ended the editor"
[ -z "$(windows_named '^Load Mapping$')" ] || fail "the right click opened the file chooser"

# The load replaced the User Defined map: Ctrl+Z brings the edited one back
# for the channel edits below.
press_in "$main" ctrl+z
control_9_looks loaded-cc7 other

# ------------------------------------------------------------------------------
step "the maps written at the end hold the channels"
press_in "$main" Escape
question=$(wait_for_window '^Unsaved Changes$' 10)
[ -n "$question" ] || fail "Escape with an edited map did not ask before ending"
press_in "$question" d
wait_editor_ended Discard
modes=$("$read_settings" "$work/settings" modes) || fail "the settings file has no maps"
user_defined=$(tr '\n' ' ' <<<"$modes" | grep -oE '<map [^>]*mode="User Defined".*' | sed -E 's|</map>.*||')
chan_of() { grep -oE "<control [^>]*id=\"$1\"[^>]*" <<<"$user_defined" | grep -oE 'chan="[0-9]+"' | grep -oE '[0-9]+'; }
for case in "1 10" "3 10" "2 1" "31 5" "32 5" "41 5" "42 5" "33 1" "9 1"; do
    id=${case% *}
    want=${case#* }
    got=$(chan_of "$id")
    [ "$got" = "$want" ] || fail "control $id has channel ${got:-none}, not $want"
done

recent=$("$read_settings" "$work/settings" recentMapFiles) || fail "the settings keep no recent files"
grep -qx "$work/kept.travik" <<<"$recent" || fail "the recent files lost kept.travik: $recent"
! grep -q "gone.travik" <<<"$recent" || fail "the file that has gone is still listed: $recent"

echo "PASS (${SECONDS} s)"
