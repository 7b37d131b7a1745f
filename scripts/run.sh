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

window=""
deadline=$((SECONDS + 30))
while [ -z "$window" ]; do
    window=$(windows_named "$main_pattern" | head -n1)
    [ -n "$window" ] && break
    kill -0 "$editor_pid" 2>/dev/null || fail "the editor ended without opening its window (is another $TRAVIK_APP_NAME running?)"
    [ $SECONDS -lt $deadline ] || fail "the editor's window did not appear within 30 s"
    sleep 0.2
done

# The window is mapped before its first frame is painted: wait until the view's
# light grey ground shows.
screenshot="$build_dir/screenshot.png"
deadline=$((SECONDS + 10))
while :; do
    import -window "$window" "$screenshot"
    pixel=$(convert "$screenshot" -format "%[pixel:p{5,5}]" info:)
    case "$pixel" in
        "srgb(238,238,238)"|"gray(238)"|"grey(238)") break ;;
    esac
    [ $SECONDS -lt $deadline ] || break
    sleep 0.2
done
echo "Screenshot of the editor: $(realpath "$screenshot")"

# Escape ends the editor the way a user would.
focus "$window" && xdotool key Escape || true
deadline=$((SECONDS + 10))
while kill -0 "$editor_pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
    sleep 0.1
done
