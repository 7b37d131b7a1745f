#!/usr/bin/env bash
# The layering of the source folders: each rule names a folder and the includes
# it may not have. The include paths of the libraries already keep most folders
# apart; this also covers the folders that share a library (app/model, app/device
# and app/files are used together; the firmware's transfer/, steps/ and window/
# share zorvane_firmware/) and the JUCE UI modules, whose headers every JUCE user
# sees. In the firmware, the transfer is below the steps and both below the window.
#
# usage: check_layering.sh PROJECT_ROOT
set -uo pipefail

root=${1:?usage: check_layering.sh PROJECT_ROOT}
cd "$root" || exit 2

gui='juce_gui_[a-z_]*/|juce_graphics/'

# folder (or files) | forbidden includes (extended regex on the included path)
rules=(
    "app/model|^(app/(device|files|ui|shell)/|sim/|tools/)|$gui"
    "app/device|^(app/(ui|shell)/|sim/|tools/)|$gui"
    "app/files|^(app/(device|ui|shell)/|sim/|tools/)|$gui"
    "zorvane_core|^(app/|sim/|tools/|zorvane_firmware/)|$gui"
    "zorvane_firmware|^(app/|sim/|tools/)"
    "zorvane_firmware/transfer zorvane_firmware/steps|^zorvane_firmware/window/|$gui"
    "zorvane_firmware/transfer|^zorvane_firmware/steps/"
    "sim|^(app/|tools/|zorvane_firmware/)|$gui"
)

status=0
for rule in "${rules[@]}"; do
    where=${rule%%|*}
    forbidden=${rule#*|}
    # shellcheck disable=SC2086 # $where is a list of folders and globs
    while IFS= read -r hit; do
        [ -n "$hit" ] || continue
        file=${hit%%:*}
        rest=${hit#*:}
        line=${rest%%:*}
        included=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"].*/\1/' <<< "${rest#*:}")
        if grep -Eq "$forbidden" <<< "$included"; then
            echo "$file:$line: includes $included (forbidden in: $where)" >&2
            status=1
        fi
    done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' $where 2>/dev/null)
done

if [ $status -eq 0 ]; then
    echo "layering: every folder includes only what it may"
fi
exit $status
