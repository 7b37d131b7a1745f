#!/usr/bin/env bash
# The editor as a command: --version and --help answer on stdout and exit 0
# without a display, an unknown option is a usage error (stderr, status 2), and
# a start without a display says so and that travik works without one (status 1)
# instead of crashing.
#
# usage: editor_options.sh EDITOR
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 EDITOR" >&2
    exit 2
fi

editor=$(realpath "$1")
# The program's name and version as the build gives them.
source "$(dirname "$0")/../../scripts/lib/x11.sh"
load_build_info "${TRAVIK_BUILD_INFO:?names generated/TravikVersion.sh in the build folder}"
version_pattern="^$(pattern_for "$TRAVIK_APP_NAME $TRAVIK_VERSION")\$"
work=$(mktemp -d "${TMPDIR:-/tmp}/travik-editor-options.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Runs the editor with the arguments given, without a display (or with the
# DISPLAY in $display when set), its own settings folder and a time limit: a
# window that opened instead would hold the run until then. Sets status.
run()
{
    status=0
    env -u DISPLAY ${display:+DISPLAY="$display"} TRAVIK_SETTINGS_DIR="$work/settings" \
        timeout 20 "$editor" "$@" >"$work/out" 2>"$work/err" || status=$?
}

check()
{
    local name=$1 expected_status=$2 stdout_pattern=$3 stderr_pattern=$4
    shift 4
    run "$@"
    [ "$status" -eq "$expected_status" ] \
        || fail "$name: status $status, expected $expected_status (stdout: $(head -c 300 "$work/out"); stderr: $(head -c 300 "$work/err"))"
    if [ -n "$stdout_pattern" ]; then
        grep -Eq "$stdout_pattern" "$work/out" || fail "$name: stdout does not match /$stdout_pattern/: $(head -c 300 "$work/out")"
    else
        [ ! -s "$work/out" ] || fail "$name: printed on stdout: $(head -c 300 "$work/out")"
    fi
    if [ -n "$stderr_pattern" ]; then
        grep -Eq "$stderr_pattern" "$work/err" || fail "$name: stderr does not match /$stderr_pattern/: $(head -c 300 "$work/err")"
    else
        [ ! -s "$work/err" ] || fail "$name: printed on stderr: $(head -c 300 "$work/err")"
    fi
    echo "ok: $name"
}

display=""
#          name                         status  stdout                                    stderr                           arguments
check "--version"                  0 "$version_pattern"                             ''                               --version
check "--version with a file"      0 "$version_pattern"                             ''                               some.travik --version
check "--help"                     0 'Usage: DalviVPlusTravik .*FILE'               ''                               --help
check "--help names the manual"    0 'man DalviVPlusTravik'                         ''                               --help
check "-h"                         0 'Usage: DalviVPlusTravik'                      ''                               -h
check "an unknown option"          2 ''                                             'unknown option "--bogus"'       --bogus
check "an unknown short option"    2 ''                                             'unknown option "-x"'            -x map.travik
check "no display"                 1 ''                                             'no display is set.*'            
check "no display names travik"    1 ''                                             'travik works without one'       map.travik

display=":987"
check "a display that is not there" 1 ''                                            'cannot open the display ":987"' 

# A file named "--version" after "--" is a file, so the editor needs a display.
display=""
check "-- ends the options"        1 ''                                             'no display is set'              -- --version

echo "PASS"
