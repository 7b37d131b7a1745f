#!/usr/bin/env bash
# Installs what is needed, builds, and starts the editor.
#
# Where there is no usable display ($DISPLAY empty or not answering), the editor
# starts under a virtual display (Xvfb, with openbox as its window manager) with
# the simulated Dalvi V+ (TRAVIK_MIDI=simulated) and its settings in a temporary
# folder; the script waits for the window, saves a screenshot of it to build/screenshot.png, prints
# where it is, and ends the editor.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh

build_dir="${TRAVIK_BUILD_DIR:-build}"
editor="$build_dir/app/shell/DalviVPlusTravik"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$editor"
fi

echo "No display: starting the editor under Xvfb with the simulated Dalvi V+."

source scripts/lib/x11.sh
load_build_info "$build_dir/generated/TravikVersion.sh"

begin_session travik-run
editor_pid=""
stop_at_exit editor_pid
show_at_failure editor.log

start_desktop "$work"

TRAVIK_MIDI=simulated TRAVIK_SETTINGS_DIR="$work/settings" "$editor" >"$work/editor.log" 2>&1 &
editor_pid=$!

# Not start_editor: the window probe it waits with comes with the tests' build.
running_with_window()
{
    still_running "$editor_pid" "the editor, without opening its window (is another $TRAVIK_APP_NAME running?)" "$work/editor.log"
    shown_window "$main_pattern"
}
wait_until 30 "the editor's window" running_with_window
window=$seen

# The window is mapped before its first frame is painted: wait until the view's
# light grey ground shows (and take the screenshot as it is after 10 s).
screenshot="$build_dir/screenshot.png"
grey_ground()
{
    import -window "$window" "$screenshot"
    local pixel
    pixel=$(convert "$screenshot" -format "%[pixel:p{5,5}]" info:)
    echo "$pixel at (5, 5)"
    case "$pixel" in
        "srgb(238,238,238)"|"gray(238)"|"grey(238)") return 0 ;;
    esac
    return 1
}
wait_until 10 "the view's light grey ground" grey_ground || true
echo "Screenshot of the editor: $(realpath "$screenshot")"

# Escape ends the editor the way a user would.
focus "$window" && xdotool key Escape || true
wait_until 10 "the editor to end on Escape" editor_ended || true
