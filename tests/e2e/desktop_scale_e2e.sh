#!/usr/bin/env bash
# The editor at the scale the desktop asks for, under its own Xvfb (a 3840 x 2160
# screen) and window manager: the window's size follows the X resource
# "Xft.dpi", an XSETTINGS daemon's "Xft/DPI" (xsettingsd), which comes first,
# and GDK_SCALE, at 1.25, 1.5 and 2; with none of them it is the view's own
# 1000 x 576. Each case's window is screenshot and its ground checked where the
# scaled view puts it.
#
# usage: desktop_scale_e2e.sh EDITOR OUTPUT_DIR
#   with TRAVIK_X11_PAINTED naming the window probe travik_x11_painted and
#   TRAVIK_BUILD_INFO the build's TravikVersion.sh (ctest sets both; see
#   scripts/lib/x11.sh)
#
# Screenshots go to OUTPUT_DIR (desktop-scale-*.png).
set -euo pipefail

source "$(dirname "$0")/../../scripts/lib/x11.sh"
run_with_private_var_tmp "$0" "$@"

if [ $# -ne 2 ]; then
    echo "usage: $0 EDITOR OUTPUT_DIR" >&2
    exit 2
fi

editor=$(realpath "$1")
out_dir=$2
mkdir -p "$out_dir"
out_dir=$(realpath "$out_dir")

load_build_info "${TRAVIK_BUILD_INFO:?names generated/TravikVersion.sh in the build folder}"

begin_session travik-desktop-scale-e2e
editor_pid=""
xsettings_pid=""
stop_at_exit editor_pid xsettings_pid
show_at_failure editor.log xsettingsd.log
failure_screenshot="$out_dir/desktop-scale-failure.png"

step "Xvfb (3840 x 2160) and the window manager"
start_desktop "$work" 3840x2160
echo "display $DISPLAY"

mkdir -p "$work/home" "$work/settings"
export HOME="$work/home"
export TRAVIK_MIDI=simulated TRAVIK_SETTINGS_DIR="$work/settings"
unset GDK_SCALE
wait_for_single_instance_lock

# The X resources as xrdb leaves them: $1 is the line of "Xft.dpi", or empty for
# none at all.
set_resources()
{
    if [ -n "$1" ]; then
        xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xcursor.size:\t24\n%s\n' "$1")"
    else
        xprop -root -remove RESOURCE_MANAGER
    fi
}

# An XSETTINGS daemon announcing Xft/DPI $1 (in 1024ths), until stop_xsettings.
start_xsettings()
{
    printf 'Xft/DPI %s\n' "$1" >"$work/xsettingsd.conf"
    xsettingsd -c "$work/xsettingsd.conf" >"$work/xsettingsd.log" 2>&1 &
    xsettings_pid=$!
    wait_until 10 "xsettingsd to own the settings" xsettings_running
}

xsettings_running()
{
    kill -0 "$xsettings_pid" 2>/dev/null || fail "xsettingsd did not start: $(cat "$work/xsettingsd.log")"
    grep -q 'Took ownership of selection _XSETTINGS_S0' "$work/xsettingsd.log"
}

stop_xsettings()
{
    stop_processes $xsettings_pid
    xsettings_pid=""
}

# Starts the editor (with the environment given as arguments), checks that its
# window is $1 (WIDTHxHEIGHT) big and shows the view's ground at the scaled
# (5, 5), saves a screenshot named after $2 and quits with Escape.
expect_window()
{
    local size=$1 name=$2
    shift 2
    env "$@" "$editor" >"$work/editor.log" 2>&1 &
    editor_pid=$!
    main=$(wait_for_window "$main_pattern" 20)
    [ -n "$main" ] || fail "no main window"
    wait_painted "$main" || fail "the main window has not painted"
    wait_window_size "$main" "$size" 5 || fail "the window is ${WIDTH}x${HEIGHT}, not $size"
    screenshot "$main" "$out_dir/desktop-scale-$name.png"
    local pixel
    pixel=$(convert "$out_dir/desktop-scale-$name.png" -format "%[pixel:p{5,5}]" info:)
    case "$pixel" in
        "srgb(238,238,238)"|"gray(238)"|"grey(238)") ;;
        *) fail "the window shows $pixel where the view's ground should be" ;;
    esac
    press_in "$main" Escape
    wait_editor_ended Escape
}

# ------------------------------------------------------------------------------
step "the desktop says nothing: the view's own size"
set_resources ""
expect_window 1000x576 none

for dpi in 120:1250x720 144:1500x864 192:2000x1152; do
    step "the X resource Xft.dpi ${dpi%%:*}"
    set_resources "$(printf 'Xft.dpi:\t%s' "${dpi%%:*}")"
    expect_window "${dpi#*:}" "xft-dpi-${dpi%%:*}"
done

step "XSETTINGS Xft/DPI 144 comes before the resource's 192"
start_xsettings $((144 * 1024))
expect_window 1500x864 xsettings-144
stop_xsettings

step "GDK_SCALE=2 where the desktop says nothing else"
set_resources ""
expect_window 2000x1152 gdk-scale-2 GDK_SCALE=2

echo "PASS (${SECONDS} s)"
