# Shared by the scripts and tests that drive the editor under an X server of
# their own: sourced, not run. They run as users do, under a window manager
# (Debian's openbox, start_desktop): without one, X drops the keyboard focus to
# the root window when a popup menu or a dialog closes, and a test would pass or
# fail for reasons no user meets. A window gets the focus as a user's click or
# the task bar gives it, by asking the window manager to activate it (focus),
# and keys and clicks are sent without --window (JUCE ignores events sent to a
# window directly), clicks at screen positions worked out from the window's. A
# key or a click goes to a window only once it has painted and has the focus
# (press_in, click_in), and the scripts wait for the state they need, never for
# a fixed time.
#
# The set-up every script shares: begin_session (a work folder and the clean-up
# at exit), start_desktop (Xvfb and the window manager), load_build_info (the
# program's name and version as the build gives them) and
# run_with_private_var_tmp (a /var/tmp of its own for the single-instance lock).

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $* (at ${SECONDS} s)"; }

# A program built with a sanitizer runs several times slower: the time-outs of
# the waits below are multiplied by TRAVIK_E2E_TIME_SCALE (1 unless set; ctest
# sets it for sanitizer builds). A wait ends as soon as its state is there, so
# a longer time-out costs a passing run nothing.
scaled() { echo $(($1 * ${TRAVIK_E2E_TIME_SCALE:-1})) ; }

# Every wait goes through wait_until (wait.sh): one limit, what is awaited, a
# check; on time-out one line naming what, how long and what was last seen.
# shellcheck source=scripts/lib/wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

# ------------------------------------------------------------------------------
# begin_session NAME: makes the work folder $work (named after NAME in TMPDIR)
# and sets the clean-up at exit: the processes whose pids the variables named
# with stop_at_exit hold are stopped (the last named first, so the X server
# goes last), the files named with show_at_failure (in $work) are printed when
# the script fails, as is the screen, into the file failure_screenshot names
# when set, and $work is removed. A script whose process has ended
# empties its variable, so nothing else is stopped in its place.
session_pid_variables=()
session_failure_logs=()

begin_session()
{
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    trap end_session EXIT
    trap 'exit 130' INT TERM
}

stop_at_exit() { session_pid_variables=("$@" "${session_pid_variables[@]}"); }
show_at_failure() { session_failure_logs+=("$@"); }

end_session()
{
    local status=$? name log
    # What the screen showed when the script failed, while the programs still run.
    if [ $status -ne 0 ] && [ -n "${failure_screenshot:-}" ] && [ -n "${DISPLAY:-}" ]; then
        import -window root "$failure_screenshot" 2>/dev/null && echo "screen at the failure: $failure_screenshot" >&2
    fi
    for name in "${session_pid_variables[@]}"; do
        stop_processes ${!name:-}
    done
    if [ $status -ne 0 ]; then
        for log in "${session_failure_logs[@]}"; do
            if [ -s "$work/$log" ]; then
                echo "--- $log:" >&2
                cat "$work/$log" >&2
            fi
        done
    fi
    rm -rf "$work"
    exit $status
}

# Waits up to $2 seconds (default 20) for the editor, whose pid editor_pid
# holds, to end after what $1 names, and checks that it ended with status 0;
# empties editor_pid.
wait_editor_ended()
{
    wait_until "${2:-20}" "the editor to end after $1" editor_ended || exit 1
    local status=0
    wait "$editor_pid" || status=$?
    editor_pid=""
    [ $status -eq 0 ] || fail "the editor ended with status $status after $1"
}

editor_ended()
{
    ! kill -0 "$editor_pid" 2>/dev/null || { echo "the editor (pid $editor_pid) runs; windows: $(shown_window_names)"; return 1; }
}

# The names of the windows shown, for a diagnostic.
shown_window_names()
{
    xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | sort -u | paste -sd, - || true
}

# ------------------------------------------------------------------------------
# load_build_info FILE: the program's name and version from the file the build
# generates (build/generated/TravikVersion.sh, from cmake/Version.cmake), so no
# script has them typed in. Sets TRAVIK_APP_NAME, TRAVIK_VERSION,
# TRAVIK_WINDOW_TITLE, and main_pattern, the main window's title as a pattern
# for wait_for_window: the program's title, alone or followed by an em dash and
# the current map's file (a "*" before it when the map has changed).
load_build_info()
{
    [ -f "$1" ] || fail "no build information at $1 (build the project first)"
    # shellcheck source=/dev/null
    source "$1"
    main_pattern="^$(pattern_for "$TRAVIK_WINDOW_TITLE")( — .*)?\$"
}

# Text $1 as an extended regular expression that matches it literally.
pattern_for() { sed -E 's/[][\.^$*+?(){}|/]/\\&/g' <<<"$1"; }

# ------------------------------------------------------------------------------
# Starts Xvfb on a free display, writing its files into folder $1, with a
# screen of $2 (WIDTHxHEIGHT, default 1280x1024); sets xvfb_pid and exports
# DISPLAY. begin_session stops it at exit.
start_xvfb()
{
    stop_at_exit xvfb_pid
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "${2:-1280x1024}x24" 3>"$1/display" >"$1/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_until 15 "Xvfb's display number" filled_by "$1/display" "$xvfb_pid" Xvfb "$1/xvfb.log" || exit 1
    export DISPLAY=":$(head -n1 "$1/display")"
}

# Starts openbox on $DISPLAY with Debian's settings and waits until it manages
# the screen: a window manager that follows the EWMH announces itself with
# _NET_SUPPORTING_WM_CHECK on the root window once it has taken the screen over.
# Sets wm_pid; begin_session stops it at exit.
start_window_manager()
{
    stop_at_exit wm_pid
    openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >"$1/openbox.log" 2>&1 &
    wm_pid=$!
    wait_until 15 "openbox to take the screen over" window_manager_runs "$1/openbox.log" || exit 1
}

window_manager_runs()
{
    still_running "$wm_pid" openbox "$1"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep 'window id #'
}

# Succeeds once file $1 has content, which process $2 ($3, output in file $4)
# writes; fails the script when the process has ended first.
filled_by()
{
    file_filled "$1" && return 0
    still_running "$2" "$3" "$4"
    return 1
}

# Xvfb and the window manager, as a user's desktop has them: folder $1 for
# their files, screen size $2 as for start_xvfb.
start_desktop()
{
    start_xvfb "$@"
    start_window_manager "$1"
}

# Stops each running process of the given pids and waits for it.
stop_processes()
{
    local pid
    for pid in "$@"; do
        if kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
}

# The program allows one instance per machine (JUCE's lock file in /var/tmp).
# Where it can (root and util-linux's unshare), a script runs itself again in a
# mount namespace of its own with a private /var/tmp, so that no editor outside
# it (another test run, the user's own) takes its starts, and it takes none of
# theirs. Call it first, with the script and its arguments:
#   run_with_private_var_tmp "$0" "$@"
run_with_private_var_tmp()
{
    [ -z "${TRAVIK_PRIVATE_VAR_TMP:-}" ] || return 0
    [ "$(id -u)" -eq 0 ] || return 0
    unshare -m --propagation private true 2>/dev/null || return 0
    export TRAVIK_PRIVATE_VAR_TMP=1
    exec unshare -m --propagation private \
        bash -c 'mount -t tmpfs travik-var-tmp /var/tmp && exec bash "$@"' bash "$@"
}

# Without a private /var/tmp, an editor that runs already, from another test
# run say, would take our start: wait for it to end.
wait_for_single_instance_lock()
{
    [ -z "${TRAVIK_PRIVATE_VAR_TMP:-}" ] || return 0
    wait_until 30 "another ${TRAVIK_APP_NAME:?load_build_info first} on this machine to end" no_instance_lock || exit 1
}

no_instance_lock() { ! lslocks -n -o PID,PATH 2>/dev/null | grep -F "juceAppLock_$TRAVIK_APP_NAME"; }

# ------------------------------------------------------------------------------
# begin_editor_test NAME "ARG_NAMES" "$@": the start every editor test shares,
# called first. Runs the script again in a mount namespace of its own
# (run_with_private_var_tmp), checks its arguments against ARG_NAMES, one word
# each, and sets a variable for each: EDITOR sets $editor to the argument's full
# path, READ_SETTINGS $read_settings, and so on; OUTPUT_DIR sets $out_dir (made
# if need be). Then loads the build information (TRAVIK_BUILD_INFO), begins the
# session (begin_session; editor_pid is stopped and editor.log shown at a
# failure, and the screen saved to $out_dir/NAME-failure.png), starts the
# desktop, and gives the editor a home folder of its own and the simulated
# Dalvi V+ (TRAVIK_MIDI=simulated).
begin_editor_test()
{
    local test_name=$1 arg_names=$2 arg_name
    shift 2
    run_with_private_var_tmp "$0" "$@"
    local -a names
    read -r -a names <<<"$arg_names"
    if [ $# -ne ${#names[@]} ]; then
        echo "usage: $0 $arg_names" >&2
        exit 2
    fi
    for arg_name in "${names[@]}"; do
        if [ "$arg_name" = OUTPUT_DIR ]; then
            mkdir -p "$1"
            out_dir=$(realpath "$1")
        else
            printf -v "${arg_name,,}" '%s' "$(realpath "$1")"
        fi
        shift
    done

    load_build_info "${TRAVIK_BUILD_INFO:?names generated/TravikVersion.sh in the build folder}"
    begin_session "travik-$test_name"
    editor_pid=""
    stop_at_exit editor_pid
    show_at_failure editor.log
    failure_screenshot="$out_dir/$test_name-failure.png"

    step "Xvfb and the window manager"
    start_desktop "$work"
    echo "display $DISPLAY"
    mkdir -p "$work/home"
    export HOME="$work/home"
    export TRAVIK_MIDI=simulated
}

# start_editor [--in FOLDER] [--limit SECONDS] [--] [ARG...]: starts the editor
# with the arguments: the command in the array editor_command (the Wine tests
# set it), or else $editor once no other one holds the single-instance lock,
# run in folder FOLDER of $work (or $work itself), its output in
# $work/editor.log. Sets editor_pid, and main to its main window once that has
# painted, main_windows to all windows named so. Waits 40 s for it, or SECONDS
# (Wine's start takes longer); an editor that ends first fails the script with
# its output. Variables set before the call (VAR=value start_editor) reach it.
start_editor()
{
    local folder=$work limit=40
    while [ $# -gt 0 ]; do
        case $1 in
            --in) folder=$work/$2; shift 2 ;;
            --limit) limit=$2; shift 2 ;;
            --) shift; break ;;
            *) break ;;
        esac
    done
    # The lock file is the Linux editor's; Windows keeps its own, inside Wine.
    [ -n "${editor_command[*]:-}" ] || wait_for_single_instance_lock
    local -a command=("${editor_command[@]:-$editor}")
    (cd "$folder" && exec "${command[@]}" "$@") >"$work/editor.log" 2>&1 &
    editor_pid=$!
    wait_until "$limit" "the editor's main window to show and paint" editor_window || exit 1
    main_windows=$seen
    main=$(head -n1 <<<"$seen")
}

editor_window()
{
    still_running "$editor_pid" "the editor" "$work/editor.log"
    painted_window_named "$main_pattern" ""
}

# begin_wine_test NAME: the start every test of the Windows editor under Wine
# shares, after its arguments: the build information, the session (as
# begin_editor_test's, editor_pid stopped and editor.log shown at a failure,
# the screen saved to $out_dir/NAME-failure.png), the Wine session's prefix and
# X server (TRAVIK_WINE_STATE, scripts/windows/wine-session.sh) with openbox on
# it, and no maps kept by a run before (they would be offered back first, in
# front of the window). The editor is started with start_editor, the command
# being set in editor_command.
begin_wine_test()
{
    load_build_info "${TRAVIK_BUILD_INFO:?names generated/TravikVersion.sh in the build folder}"
    local state=${TRAVIK_WINE_STATE:?names the Wine session}
    export WINEPREFIX="$state/prefix"
    [ -s "$state/display" ] || fail "no Wine session (scripts/windows/wine-session.sh start)"
    export DISPLAY=":$(head -n1 "$state/display")"

    begin_session "travik-$1"
    editor_pid=""
    stop_at_exit editor_pid
    show_at_failure editor.log
    failure_screenshot="$out_dir/$1-failure.png"

    step "openbox on $DISPLAY"
    start_window_manager "$work"
    find "$WINEPREFIX/drive_c/users" -name recovery.travik-set -delete 2>/dev/null || true
}

# Window ids whose name matches the pattern $1, after waiting up to $2 seconds
# for the first one to be mapped, and then for it to paint. A window that goes
# again before it has painted doesn't count: JUCE makes some windows anew while
# it sets them up, and a slow program shows the first one for a moment. A
# search that ends empty before the time is up has not found nothing: xdotool
# gives up when a window it looks at goes away under it (JUCE's windows, the
# window manager's frames), and then it is asked again. Window $3, when given,
# is left out (a dialog named as the window it stands in front of).
wait_for_window()
{
    wait_until "$2" "a window named $1 to show and paint" painted_window_named "$1" "${3:-}" && echo "$seen"
    return 0
}

# The ids of the windows named as pattern $1 but $2, once the first has
# painted or has had its time to; fails while there is none, or the first went
# before it painted.
painted_window_named()
{
    local ids status=0
    ids=$(xdotool search --onlyvisible --name "$1" 2>/dev/null) || true
    [ -z "$2" ] || ids=$(grep -vx "$2" <<<"$ids" || true)
    if [ -z "$ids" ]; then
        echo "no such window; shown: $(shown_window_names)"
        return 1
    fi
    wait_painted "$(head -n1 <<<"$ids")" || status=$?
    if [ $status -eq 2 ]; then
        echo "window $(head -n1 <<<"$ids") went before it painted"
        return 1
    fi
    echo "$ids"
}

# The first window wait_for_window finds (same arguments); empty if none.
first_window() { wait_for_window "$@" | head -n1; }

windows_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }

# Waits up to $2 seconds for the window $1 to go away: it is destroyed, no
# longer shown (a dialog may be kept hidden a while), or its id now names
# another window (X hands a freed id out again, and JUCE makes windows often).
wait_window_gone()
{
    local name
    name=$(xdotool getwindowname "$1" 2>/dev/null) || return 0
    wait_until "$2" "window $1 (\"$name\") to go" window_gone "$1" "$name"
}

window_gone()
{
    [ "$(xdotool getwindowname "$1" 2>/dev/null)" = "$2" ] \
        && xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' \
        && { echo "still shown"; return 1; }
    return 0
}

# Waits up to $3 seconds for the window $1 to be named $2.
wait_window_named() { wait_until "$3" "window $1 to be named \"$2\"" window_named "$1" "$2"; }

window_named()
{
    local name
    name=$(xdotool getwindowname "$1" 2>/dev/null) || true
    echo "named \"$name\""
    [ "$name" = "$2" ]
}

# Sets X, Y (on the screen), WIDTH and HEIGHT of window $1. xwininfo, not
# `xdotool getwindowgeometry`, which counts the offset of a window in the window
# manager's frame twice.
geometry()
{
    eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X:/ { print "X=" $4 }
                                    /Absolute upper-left Y:/ { print "Y=" $4 }
                                    /^ *Width:/ { print "WIDTH=" $2 }
                                    /^ *Height:/ { print "HEIGHT=" $2 }')"
}

# Waits up to $3 seconds until window $1 is $2 (WIDTHxHEIGHT) big: a window may
# show up small and take its size a moment later. Sets X, Y, WIDTH and HEIGHT.
wait_window_size() { wait_until "$3" "window $1 to be $2" window_size "$1" "$2"; }

window_size()
{
    geometry "$1"
    echo "${WIDTH}x${HEIGHT}"
    [ "${WIDTH}x${HEIGHT}" = "$2" ]
}

window_label() { echo "$1 (\"$(xdotool getwindowname "$1" 2>/dev/null)\")"; }

# Waits up to $2 seconds (default 30) until the program has painted window $1:
# it has handled every event sent to the window so far and drawn into it since,
# answering an expose, and a screenshot of it differs from black. Pixels alone
# can't tell, as a JUCE window shows what was beneath it until it paints; and a
# program whose message thread is busy (a step that pauses) paints nothing until
# it is free, so this also waits for that. The probe (tests/e2e/x11_painted.cpp)
# comes from the build, its path in TRAVIK_X11_PAINTED (ctest sets it).
wait_painted()
{
    "${TRAVIK_X11_PAINTED:?the window probe tests/e2e/x11_painted.cpp, built as travik_x11_painted}" "$1" "$(scaled "${2:-30}")"
}

# Gives window $1 the keyboard focus as a user does, through the window
# manager, and waits until the window manager names it the active window
# (_NET_ACTIVE_WINDOW) and the X server gives it the keyboard focus, asking
# again for up to 10 seconds: a window the manager has not taken on yet (just
# mapped) is not activated.
focus() { wait_until 10 "window $(window_label "$1") to take the focus" focused "$1" || exit 1; }

# Succeeds when window $1 is active and has the keyboard focus; asks the window
# manager to activate it otherwise.
focused()
{
    local active focused
    active=$(xdotool getactivewindow 2>/dev/null) || true
    focused=$(xdotool getwindowfocus 2>/dev/null) || true
    [ "$active" = "$1" ] && [ "$focused" = "$1" ] && return 0
    echo "active $(window_label "$active"), focus on $(window_label "$focused")"
    timeout 5 xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    return 1
}

# Waits until the program has handled every event sent to window $1 so far:
# it paints again after them.
settle() { wait_painted "$1" || fail "window $(window_label "$1") does not paint"; }

# Window $1 is ready for a key or a click: painted, focused, and the program has
# taken note of the focus.
ready()
{
    settle "$1"
    focus "$1"
    settle "$1"
}

# Moves the pointer to screen position ($1, $2) and waits until it is there.
# `xdotool mousemove --sync` to where the pointer already is waits for a motion
# that never comes (15 s), so that case is left alone.
move_pointer()
{
    local X Y SCREEN WINDOW
    eval "$(xdotool getmouselocation --shell)"
    [ "$X" -eq "$1" ] && [ "$Y" -eq "$2" ] && return 0
    xdotool mousemove --sync "$1" "$2"
}

# Clicks at (x, y) inside window $1, once it is ready. The pointer moves, is
# pressed and released in steps, each once the program has handled the step
# before: a program slow to take its events (under ThreadSanitizer, on a loaded
# machine) otherwise loses a click whose parts it finds all waiting at once.
#
# On a loaded machine openbox now and then lets go of a dialog and takes it on
# again (the window is unmapped, put back on the root window without its frame
# and mapped anew, 20 px higher up), the program not asking for any of it: a
# click aimed before that lands 20 px off. So the window's place is read
# again once the pointer is there, and where it has moved, the click is aimed
# anew.
click_in()
{
    local attempt aimed now
    for attempt in 1 2 3; do
        ready "$1"
        geometry "$1"
        aimed="$X,$Y"
        move_pointer $((X + $2)) $((Y + $3))
        settle "$1"
        now=$(window_position "$1")
        if [ "$now" != "$aimed" ]; then
            echo "click_in: window $(window_label "$1") moved from ($aimed) to ($now) under the pointer; aiming again" >&2
            continue
        fi
        xdotool mousedown 1
        settle "$1"
        xdotool mouseup 1
        # A move between the press and the release takes the release off the
        # place pressed: click_moved tells the caller (see click_then). A window
        # the click closed has not moved.
        click_moved=0
        now=$(window_position "$1")
        if [ -n "$now" ] && [ "$now" != "$aimed" ]; then
            click_moved=1
            echo "click_in: window $(window_label "$1") moved during the click from ($aimed) to ($now)" >&2
        fi
        return 0
    done
    fail "window $(window_label "$1") kept moving under the pointer: not clicked"
}

# "X,Y" of window $1 on the screen; empty once it is gone.
window_position()
{
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ { x = $4 }
                                        /Absolute upper-left Y:/ { y = $4 }
                                        END { if (x != "") print x "," y }'
}

# Clicks at ($2, $3) in window $1 as click_in does, then runs the command that
# follows, which waits for what the click does and fails if it never comes. A
# click during which the window moved may have been lost; only then, and only if
# nothing came of it, it is given again (up to 3 times). Returns the command's
# status.
click_then()
{
    local window=$1 x=$2 y=$3 attempt status
    shift 3
    for attempt in 1 2 3; do
        click_in "$window" "$x" "$y"
        status=0
        "$@" || status=$?
        if [ $status -eq 0 ] || [ "$click_moved" != 1 ]; then
            return $status
        fi
        echo "click_then: nothing came of the click on $(window_label "$window") that moved; clicking again" >&2
    done
    return $status
}

# Succeeds once a window named $1 (a pattern) shows, within $2 seconds.
appears() { [ -n "$(first_window "$1" "$2")" ]; }

# Presses key $2 in window $1, once it is ready.
press_in() { ready "$1"; xdotool key "$2"; }

# Holds key $1 down in window $2 and lets it go while another program's window
# has the keyboard, as a window manager's shortcut or a change of focus does:
# the program sees the key go down and never up.
let_go_elsewhere()
{
    local key=$1
    ready "$2"
    xdotool keydown "$key"
    xmessage -title travik-elsewhere -geometry +0+0 elsewhere >/dev/null 2>&1 &
    local other_pid=$! other
    # Not wait_for_window: the window probe knows JUCE's windows, and would wait
    # its whole time-out for xmessage's, which draws into child windows.
    wait_until 10 "xmessage's window" shown_window '^travik-elsewhere$' || exit 1
    other=$seen
    focus "$other"
    xdotool keyup "$key"
    kill $other_pid
    wait $other_pid 2>/dev/null || true
    wait_window_gone "$other" 10 || fail "xmessage's window stays"
}

# Saves a screenshot of window $1, once painted, to file $2.
screenshot()
{
    wait_painted "$1" || fail "window $(window_label "$1") has not painted"
    import -window "$1" "$2"
}

# Prints a digest of the pixels of the rectangle at ($2, $3), $4 x $5, of window
# $1 as painted now; fails when the window does not paint.
region_digest()
{
    wait_painted "$1" || return 1
    import -window "$1" -crop "${4}x${5}+${2}+${3}" +repage rgb:- | md5sum | cut -d' ' -f1
}

# Waits up to $7 seconds until the rectangle ($2, $3, $4 x $5) of window $1
# looks other than the digest $6 (a button that was disabled comes on, say).
wait_region_changes()
{
    wait_until "$7" "the area ${4}x${5}+${2}+${3} of window $1 to change" region_changed "$@"
}

region_changed()
{
    local digest
    digest=$(region_digest "$1" "$2" "$3" "$4" "$5") || { echo "the window does not paint"; return 1; }
    echo "digest $digest"
    [ "$digest" != "$6" ]
}

# The first window shown named as pattern $1, without waiting for it to paint
# (a program not JUCE's: the window probe knows only JUCE's windows).
shown_window()
{
    xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 | grep . || { echo "none; shown: $(shown_window_names)"; return 1; }
}
