#!/usr/bin/env bash
# The layering of the source folders: each rule names a folder and the includes
# it may not have. The include paths of the libraries already keep most folders
# apart; this also covers the folders that share a library (app/model, app/device
# and app/files are used together; the firmware's transfer/, steps/ and window/
# share zorvane_firmware/) and the JUCE UI modules, whose headers every JUCE user
# sees. In the firmware, the transfer is below the steps and both below the window.
# app/platform, the fixes of JUCE's platform layer, is below every window (the
# editor's and the firmware wizard's) and uses nothing of the project; it alone
# sees X11's headers and JUCE's internals (and the checks of JUCE's faults in
# tests/e2e, which look at what JUCE does).
#
# The same layering holds at link time: given the static libraries as
# NAME=PATH, every symbol a library needs from the project must be defined in a
# library it may use. A function declared in a lower layer and defined in a
# higher one passes the include check but links the lower layer to the higher.
#
# usage: check_layering.sh PROJECT_ROOT [LIBRARY=PATH ...]
set -uo pipefail

root=${1:?usage: check_layering.sh PROJECT_ROOT [LIBRARY=PATH ...]}
shift
cd "$root" || exit 2

gui='juce_gui_[a-z_]*/|juce_graphics/'

# folder (or files) | forbidden includes (extended regex on the included path)
rules=(
    "app/model|^(app/(device|files|platform|ui|shell)/|sim/|tools/)|$gui"
    "app/device|^(app/(platform|ui|shell)/|sim/|tools/)|$gui"
    "app/files|^(app/(device|platform|ui|shell)/|sim/|tools/)|$gui"
    "app/platform|^(app/(model|device|files|ui|shell)/|sim/|tools/|zorvane_)"
    "zorvane_core|^(app/|sim/|tools/|zorvane_firmware/)|$gui"
    "zorvane_firmware|^(app/(model|device|files|ui|shell)/|sim/|tools/)"
    "zorvane_firmware/transfer zorvane_firmware/steps|^(zorvane_firmware/window/|app/)|$gui"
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

# X11's headers, JUCE's internal ones (the native/ folders of its modules) and
# JUCE's own X11 declarations, which JUCE_GUI_BASICS_INCLUDE_XHEADERS asks for:
# only in app/platform and tests/e2e.
platform_only='^[[:space:]]*#[[:space:]]*(include[[:space:]]*[<"](X11/|juce_[a-z_]+/native/)|define[[:space:]]+JUCE_GUI_BASICS_INCLUDE_XHEADERS)'
while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    file=${hit%%:*}
    case $file in
        app/platform/* | tests/e2e/*) continue ;;
    esac
    rest=${hit#*:}
    echo "$file:${rest%%:*}: ${rest#*:} (only in app/platform and tests/e2e)" >&2
    status=1
done < <(grep -rnE --include='*.h' --include='*.cpp' "$platform_only" app zorvane_core zorvane_firmware sim tools tests 2>/dev/null)

if [ $status -eq 0 ]; then
    echo "layering: every folder includes only what it may"
fi

# library | the project's libraries whose symbols it may not need (as the
# include rules above)
link_rules=(
    "travik_model|travik_files travik_device travik_platform travik_ui travik_shell travik_sim zorvane_firmware_core zorvane_firmware"
    "travik_files|travik_device travik_platform travik_ui travik_shell travik_sim zorvane_firmware_core zorvane_firmware"
    "travik_device|travik_platform travik_ui travik_shell travik_sim zorvane_firmware_core zorvane_firmware"
    "travik_platform|travik_model travik_files travik_device travik_ui travik_shell travik_sim zorvane_core zorvane_firmware_core zorvane_firmware"
    "zorvane_core|travik_model travik_files travik_device travik_platform travik_ui travik_shell travik_sim zorvane_firmware_core zorvane_firmware"
    "zorvane_firmware_core|travik_model travik_files travik_device travik_platform travik_ui travik_shell travik_sim zorvane_firmware"
    "zorvane_firmware|travik_model travik_files travik_device travik_ui travik_shell travik_sim"
    "travik_sim|travik_model travik_files travik_device travik_platform travik_ui travik_shell zorvane_firmware_core zorvane_firmware"
)

declare -A library=()
for argument in "$@"; do
    library[${argument%%=*}]=${argument#*=}
done

if [ ${#library[@]} -gt 0 ]; then
    symbols=$(mktemp -d)
    trap 'rm -rf "$symbols"' EXIT

    # For each library, the symbols it defines for good (not the weak copies of
    # inline functions and templates every user of a header gets), and those it
    # needs from elsewhere.
    for name in "${!library[@]}"; do
        [ -f "${library[$name]}" ] || { echo "no library $name at ${library[$name]}" >&2; exit 2; }
        nm -g --defined-only --format=posix "${library[$name]}" 2>/dev/null \
            | awk '$2 ~ /^[TDBRC]$/ { print $1 }' | sort -u >"$symbols/$name.defined"
        nm -g --undefined-only --format=posix "${library[$name]}" 2>/dev/null \
            | awk '{ print $1 }' | sort -u >"$symbols/$name.needed"
    done

    link_status=0
    for rule in "${link_rules[@]}"; do
        name=${rule%%|*}
        [ -n "${library[$name]:-}" ] || continue
        for other in ${rule#*|}; do
            [ -n "${library[$other]:-}" ] || continue
            while IFS= read -r symbol; do
                [ -n "$symbol" ] || continue
                echo "$name needs $(c++filt "$symbol"), which $other defines (forbidden in: $name)" >&2
                link_status=1
            done < <(comm -12 "$symbols/$name.needed" "$symbols/$other.defined")
        done
    done
    [ $link_status -eq 0 ] && echo "layering: every library needs only what it may link to"
    [ $link_status -eq 0 ] || status=1
fi
exit $status
