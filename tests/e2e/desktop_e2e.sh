#!/usr/bin/env bash
# The editor as the desktop starts it, under its own Xvfb and window manager:
# its window carries the program's icon, and a map file named on its command
# line (the desktop entry's %f, when a file manager opens a *.travik file) is
# loaded as "Load File" loads it, with the "Load Mapping" alert when it cannot
# be.
#
# usage: desktop_e2e.sh EDITOR TRAVIK READ_SETTINGS ICON_PNG OUTPUT_DIR
#   with TRAVIK_X11_PAINTED naming the window probe travik_x11_painted and
#   TRAVIK_BUILD_INFO the build's TravikVersion.sh (ctest sets both; see
#   scripts/lib/x11.sh)
#
# ICON_PNG is the 128-pixel icon the window should carry. Screenshots go to
# OUTPUT_DIR (desktop-e2e*.png).
set -euo pipefail

source "$(dirname "$0")/../../scripts/lib/x11.sh"
begin_editor_test desktop-e2e "EDITOR TRAVIK READ_SETTINGS ICON_PNG OUTPUT_DIR" "$@"

# Starts the editor from folder $1 with the arguments after it, settings in
# $work/settings-$1; sets editor_pid and main.
start_from()
{
    local folder=$1
    shift
    mkdir -p "$work/settings-$folder"
    TRAVIK_SETTINGS_DIR="$work/settings-$folder" start_editor --in "$folder" -- "$@"
}

# Ends the editor with Escape, the way a user would, and checks its status.
quit_editor()
{
    press_in "$main" Escape
    wait_editor_ended Escape
}

mkdir -p "$work/good" "$work/good/maps" "$work/bad"

# A User Defined map that differs from the factory one in control 1, under a name
# with a blank, given relative to the editor's working folder.
"$travik" factory "User Defined" -o "$work/factory.travik"
sed 's/<control id="1" \(.*\) chan="1" value="40"\/>/<control id="1" \1 chan="3" value="77"\/>/' \
    "$work/factory.travik" >"$work/good/maps/my map.travik"
! cmp -s "$work/factory.travik" "$work/good/maps/my map.travik" || fail "the test map equals the factory map"
"$travik" check "$work/good/maps/my map.travik" >/dev/null || fail "the test map is not a proper map file"

# ------------------------------------------------------------------------------
step "a map file on the command line is loaded and its mode made current"
start_from good "maps/my map.travik"

# Once the window has painted, the view's light grey ground shows and any alert
# of the load would be up.
wait_painted "$main" || fail "the main window has not painted"
geometry "$main"
import -window root "$out_dir/desktop-e2e.png"
pixel=$(convert "$out_dir/desktop-e2e.png" -format "%[pixel:p{$((X + 5)),$((Y + 5))}]" info:)
case "$pixel" in
    "srgb(238,238,238)"|"gray(238)"|"grey(238)") ;;
    *) fail "the window shows $pixel where the view's ground should be" ;;
esac
[ -z "$(windows_named '^Load Mapping$')" ] || fail "loading a proper map file showed the \"Load Mapping\" alert"

step "the window carries the program's icon (_NET_WM_ICON)"
xprop -id "$main" -notype -f _NET_WM_ICON 32c ' = $0+\n' _NET_WM_ICON >"$work/icon.xprop"
grep -q '^_NET_WM_ICON = ' "$work/icon.xprop" || fail "the window has no _NET_WM_ICON: $(head -c 200 "$work/icon.xprop")"
convert "$icon_png" -depth 8 RGBA:"$work/icon.rgba"
python3 - "$work/icon.xprop" "$work/icon.rgba" <<'EOF' || fail "the window icon is not the program's icon"
import sys
text = open(sys.argv[1]).read().split("=", 1)[1]
values = [int(v) for v in text.replace("\n", " ").replace("\t", " ").split(",") if v.strip()]
width, height, pixels = values[0], values[1], values[2:]
rgba = open(sys.argv[2], "rb").read()
if (width, height) != (128, 128) or len(pixels) != width * height or len(rgba) != 4 * width * height:
    sys.exit(f"icon is {width} x {height} with {len(pixels)} pixels")
worst = 0
for i, argb in enumerate(pixels):
    r, g, b, a = rgba[4 * i:4 * i + 4]
    got = [(argb >> 24) & 255, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255]
    # JUCE keeps images premultiplied: the colour of a faint pixel comes back
    # rounded; its alpha, and every opaque pixel, exactly.
    tolerance = 0 if a == 255 else 255 // max(a, 1) + 1
    if got[0] != a or any(abs(x - y) > tolerance for x, y in zip(got[1:], (r, g, b))):
        worst += 1
if worst:
    sys.exit(f"{worst} pixels differ from the PNG")
EOF

step "the title names the loaded file, and marks it once the map changes"
dash=" — "
wait_window_named "$main" "$TRAVIK_WINDOW_TITLE${dash}my map.travik" 10 \
    || fail "the title is \"$(xdotool getwindowname "$main")\", not the program's followed by the file"
# R, with no control selected, sets the map back to the factory one: changed.
press_in "$main" r
wait_window_named "$main" "$TRAVIK_WINDOW_TITLE${dash}*my map.travik" 10 \
    || fail "after R the title is \"$(xdotool getwindowname "$main")\", without the change mark"
# _NET_WM_NAME, which task bars show, carries the same UTF-8 text.
LC_ALL=C.UTF-8 xprop -id "$main" _NET_WM_NAME | grep -qF "= \"$TRAVIK_WINDOW_TITLE${dash}*my map.travik\"" \
    || fail "_NET_WM_NAME is $(xprop -id "$main" _NET_WM_NAME)"
screenshot "$main" "$out_dir/desktop-e2e-changed.png"
# Put back, so that the file's map is the one the settings keep.
press_in "$main" ctrl+z
wait_window_named "$main" "$TRAVIK_WINDOW_TITLE${dash}my map.travik" 10 \
    || fail "after the undo the title is \"$(xdotool getwindowname "$main")\""

step "the loaded map is current when the editor ends"
quit_editor
modes=$("$read_settings" "$work/settings-good" modes) || fail "no maps in the settings"
grep -q 'current="User Defined"' <<<"$modes" || fail "the file's mode (User Defined) is not current: $(grep -o 'current="[^"]*"' <<<"$modes")"
grep -q '<control id="1" kind="button" type="note" chan="3" value="77"/>' <<<"$modes" \
    || fail "the User Defined map is not the file's (control 1 should be channel 3, value 77)"

# ------------------------------------------------------------------------------
# A name in Chinese: the file line draws its characters from a system font that
# has them, not as the embedded typeface's boxes, and the title carries it whole.
cjk_name="鼓 贝斯.travik"
cp "$work/good/maps/my map.travik" "$work/good/maps/$cjk_name"

step "a file named in Chinese: its glyphs in the file line, its name in the title"
start_from good "maps/$cjk_name"
wait_window_named "$main" "$TRAVIK_WINDOW_TITLE${dash}$cjk_name" 10 \
    || fail "the title is \"$(LC_ALL=C.UTF-8 xdotool getwindowname "$main")\", not the program's followed by \"$cjk_name\""
screenshot "$main" "$out_dir/desktop-e2e-cjk.png"
# The file line starts 14 pixels right of "Save File" (661 + 94) and is 23 high
# at y 543; its first glyph is the drum. A box is an outline with nothing inside
# (0 dark pixels 2 pixels in from its edges); the drum has strokes all across
# (15 such pixels at 1).
convert "$out_dir/desktop-e2e-cjk.png" -crop 18x23+769+543 +repage -colorspace gray -depth 8 gray:"$work/glyph.gray"
python3 - "$work/glyph.gray" <<'PY' || fail "the first character of the file line is drawn as a box, or not at all"
import sys
data = open(sys.argv[1], "rb").read()
width, height = 18, 23
dark = {(x, y) for y in range(height) for x in range(width) if data[y * width + x] < 160}
columns = sorted({x for x, _ in dark})
if not columns:
    sys.exit("no glyph")
# The first glyph: its columns up to the first blank one.
left = right = columns[0]
while right + 1 in columns:
    right += 1
glyph = [(x, y) for x, y in dark if left <= x <= right]
top, bottom = min(y for _, y in glyph), max(y for _, y in glyph)
inside = [(x, y) for x, y in glyph if left + 2 <= x <= right - 2 and top + 2 <= y <= bottom - 2]
print(f"glyph {right - left + 1} x {bottom - top + 1}, {len(glyph)} dark pixels, {len(inside)} inside")
if len(inside) < 5:
    sys.exit("a box")
PY
quit_editor

# ------------------------------------------------------------------------------
# A file that is no map, and one that does not exist: the "Load Mapping" alert,
# and the editor goes on with the factory maps and Mackie current.
printf 'not a map\n' >"$work/bad/garbage.travik"

for bad in garbage.travik missing.travik; do
    step "a bad map file on the command line ($bad): the \"Load Mapping\" alert"
    start_from bad "$bad"
    alert=$(wait_for_window '^Load Mapping$' 10)
    [ -n "$alert" ] || fail "no \"Load Mapping\" alert for $bad"
    screenshot "$alert" "$out_dir/desktop-e2e-alert-${bad%.travik}.png"
    press_in "$alert" Return
    wait_window_gone "$alert" 10 || fail "the alert did not close on Return"
    kill -0 $editor_pid 2>/dev/null || fail "the editor ended after the alert"

    quit_editor
    modes=$("$read_settings" "$work/settings-bad" modes) || fail "no maps in the settings"
    grep -q 'current="Mackie"' <<<"$modes" || fail "the current mode changed after a failed load of $bad"
done

echo "PASS (${SECONDS} s)"
