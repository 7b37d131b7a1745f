#!/usr/bin/env bash
# Pictures of the editor as a user sees it, taken from the real window under an
# Xvfb and window manager of its own, with the simulated Dalvi V+
# (TRAVIK_MIDI=simulated):
#
#   editor-protools.png   the Pro Tools map (loaded from a factory map file named
#                         on the command line), every label whole
#   editor-focus.png      the same after Tab: the keyboard focus on the first
#                         control button, shown by its ring
#   editor-lamps.png      after Connect and Send Data: "USB" lit, "MIDI" flashing
#                         (the "Send Mapping" alert may be on its way over it),
#                         and editor-lamps-detail.png, the lamps three times larger
#
# usage: scripts/screenshots.sh [OUTPUT_DIR]    (default: build/screenshots)
#   TRAVIK_BUILD_DIR   build folder (default build), which holds the programs
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/x11.sh
run_with_private_var_tmp "$0" "$@"

build_dir=${TRAVIK_BUILD_DIR:-build}
# The probe that tells when a window has painted (see scripts/lib/x11.sh).
export TRAVIK_X11_PAINTED="${TRAVIK_X11_PAINTED:-$PWD/$build_dir/tests/e2e/travik_x11_painted}"
load_build_info "$build_dir/generated/TravikVersion.sh"
editor=$(realpath "$build_dir/app/shell/DalviVPlusTravik")
travik=$(realpath "$build_dir/tools/travik/travik")
out_dir=${1:-$build_dir/screenshots}
mkdir -p "$out_dir"
out_dir=$(realpath "$out_dir")

begin_session travik-shots
editor_pid=""
stop_at_exit editor_pid
show_at_failure editor.log

start_desktop "$work"
wait_for_single_instance_lock

"$travik" factory "Pro Tools" -o "$work/pro-tools.travik"

mkdir -p "$work/settings"
(cd "$work" && TRAVIK_MIDI=simulated TRAVIK_SETTINGS_DIR="$work/settings" exec "$editor" pro-tools.travik) \
    >"$work/editor.log" 2>&1 &
editor_pid=$!

main=$(wait_for_window "$main_pattern" 20)
[ -n "$main" ] || fail "the editor opened no window"
geometry "$main"
move_pointer $((X + 990)) $((Y + 5))

# Takes a picture of the main window once it shows what $2 says, as a pixel
# ($3, $4) that is no longer $5 (the colour before the change).
shoot_when_changed()
{
    wait_until 10 "the $2" shot_changed "$@" || exit 1
    echo "$out_dir/$1"
}

shot_changed()
{
    import -window "$main" "$out_dir/$1"
    local pixel
    pixel=$(convert "$out_dir/$1" -format "%[pixel:p{$3,$4}]" info:)
    echo "$pixel at ($3, $4)"
    [ "$pixel" != "$5" ] && [ "$pixel" != "srgb(0,0,0)" ]
}

# The first button's left edge, half-way down: (60, 64 + 58 + 18) in the view.
edge_x=61 edge_y=140
before=$(import -window "$main" png:- | convert - -format "%[pixel:p{$edge_x,$edge_y}]" info:)
shoot_when_changed editor-protools.png "painted Pro Tools map" 5 5 "srgb(0,0,0)"

focus "$main"
xdotool key Tab
shoot_when_changed editor-focus.png "focus ring after Tab" $edge_x $edge_y "$before"

# Connect (choosing the simulated Dalvi V+), then Send Data.
click_in "$main" $((343 + 47)) $((543 + 11))
dialog=$(wait_for_window '^Select your device$' 10)
[ -n "$dialog" ] || fail "no \"Select your device\" dialog"
geometry "$dialog"
click_in "$dialog" $((WIDTH - 160)) $((HEIGHT - 25))
wait_window_gone "$dialog" 10 || fail "the port dialog stayed open"
lamp=$(import -window "$main" png:- | convert - -format "%[pixel:p{942,174}]" info:)
click_in "$main" $((449 + 47)) $((543 + 11))
shoot_when_changed editor-lamps.png "MIDI flash" 942 174 "$lamp"
convert "$out_dir/editor-lamps.png" -crop 100x90+892+110 +repage -scale 300% "$out_dir/editor-lamps-detail.png"
echo "$out_dir/editor-lamps-detail.png"
