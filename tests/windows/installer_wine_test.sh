#!/usr/bin/env bash
# The Windows installer under Wine, silent (/S): it installs both programs for
# the machine under Program Files, the Start menu entry, the *.travik file type
# opening with the editor and the uninstaller's entry; /PATH=all puts
# travik.exe on the PATH; the silent uninstaller takes all of it away again, and
# the Wine prefix's files and registry keys are then as they were before.
#
# usage: installer_wine_test.sh WINE_RUN PACKAGE_DIR VERSION
#   (TRAVIK_WINE_STATE names the Wine session, scripts/windows/wine-session.sh)
set -uo pipefail
source "$(dirname "$0")/../support/checks.sh"

wine_run=$1
package_dir=$2
version=$3
state=${TRAVIK_WINE_STATE:?}
export WINEPREFIX="$state/prefix"

installer=$(ls -t "$package_dir"/DalviVPlusTravik-"$version"-win64.exe 2>/dev/null | head -n1)
if [ -z "$installer" ]; then
    echo "FAIL: no installer in $package_dir (scripts/build-windows.sh makes it)"
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/travik-wine-installer.XXXXXX")
trap 'rm -rf "$work"' EXIT

wine_cmd() { "$wine_run" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
has_key() { "$wine_run" reg query "$1" </dev/null >/dev/null 2>&1 && echo yes || echo no; }
reg_value() {   # reg_value KEY NAME: a value's data; "(Default)" is the key's own (reg query /ve)
    local which=(/v "$2")
    [ "$2" = "(Default)" ] && which=(/ve)
    wine_cmd reg query "$1" "${which[@]}" | awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^  */, ""); print }'
}

drive_c="$WINEPREFIX/drive_c"
program_dir="$drive_c/Program Files/Dalvi V+ Travik"
start_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Dalvi V+ Travik"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\DalviVPlusTravik'
environment_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
keys=(
    "$uninstall_key"
    'HKLM\Software\Zorvane Audio\DalviVPlusTravik'
    'HKLM\Software\Classes\.travik'
    'HKLM\Software\Classes\Zorvane.DalviVPlusTravik.Map'
    'HKLM\Software\Classes\Applications\DalviVPlusTravik.exe'
)

# What the prefix holds apart from Windows' own changing files.
snapshot() {
    (cd "$drive_c" && find . -path ./windows -prune -o -path './users/*/Temp' -prune -o -path './users/*/AppData/Local/Temp' -prune -o -print | sort)
}
program_dir_gone() { [ ! -e "$program_dir" ] || { ls "$program_dir"; return 1; }; }
# Uninstalls as Windows does from its list of programs: the uninstaller
# copies itself to the temporary folder, runs from there and removes the
# program's folder with the original; wait until it has.
uninstall() {
    "$wine_run" "$program_dir/Uninstall.exe" /S </dev/null >>"$work/uninstall.log" 2>&1
    local status=$?
    wait_until 120 "the uninstaller to remove $program_dir" program_dir_gone || true
    return $status
}

# An earlier run that failed half-way must not count.
[ -f "$program_dir/Uninstall.exe" ] && uninstall
snapshot > "$work/before.txt"
path_before=$(reg_value "$environment_key" PATH)

# 1. A silent install for the machine, with travik.exe on the PATH.
"$wine_run" "$installer" /S /PATH=all </dev/null >"$work/install.log" 2>&1
check "the installer's status" "0" "$?"
for program in DalviVPlusTravik.exe travik.exe; do
    check "installed: bin\\$program" "yes" "$([ -f "$program_dir/bin/$program" ] && echo yes || echo no)"
done
check "installed: the uninstaller" "yes" "$([ -f "$program_dir/Uninstall.exe" ] && echo yes || echo no)"
check "the installed travik runs" "travik $version" "$(wine_cmd "$program_dir/bin/travik.exe" --version)"
check "the Start menu entry" "yes" "$([ -f "$start_menu/Dalvi V+ Travik.lnk" ] && echo yes || echo no)"
check "the uninstaller's entry" "yes" "$(has_key "$uninstall_key")"
check "*.travik is a map file" "Zorvane.DalviVPlusTravik.Map" "$(reg_value 'HKLM\Software\Classes\.travik' '(Default)')"
check "a map file opens with the editor" '"C:\Program Files\Dalvi V+ Travik\bin\DalviVPlusTravik.exe" "%1"' \
    "$(reg_value 'HKLM\Software\Classes\Zorvane.DalviVPlusTravik.Map\shell\open\command' '(Default)')"
path_installed=$(reg_value "$environment_key" PATH)
check "travik.exe's folder is on the PATH" "yes" \
    "$(grep -qiF 'C:\Program Files\Dalvi V+ Travik\bin' <<<"$path_installed" && echo yes || echo no)"
check "travik found on the PATH" "travik $version" \
    "$(wine_cmd cmd /c "set PATH=$path_installed&& travik --version")"

# 2. A silent uninstall leaves nothing behind.
uninstall
check "the uninstaller's status" "0" "$?"
snapshot > "$work/after.txt"
check "no file left behind" "" "$(diff "$work/before.txt" "$work/after.txt")"
for key in "${keys[@]}"; do
    check "no registry key left: $key" "no" "$(has_key "$key")"
done
check "the PATH as it was" "$path_before" "$(reg_value "$environment_key" PATH)"

# 3. The same without the PATH option: the PATH is left alone.
"$wine_run" "$installer" /S </dev/null >/dev/null 2>&1
check "without /PATH the PATH is left alone" "$path_before" "$(reg_value "$environment_key" PATH)"
uninstall
snapshot > "$work/after2.txt"
check "nothing left behind the second time" "" "$(diff "$work/before.txt" "$work/after2.txt")"

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
