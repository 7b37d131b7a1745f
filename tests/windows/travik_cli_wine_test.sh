#!/usr/bin/env bash
# travik.exe end to end under Wine: the map files it writes are byte for byte
# those of the Linux build's travik (all four factory maps, to a file and to
# standard output), what it prints about them is the same, its exit statuses,
# the simulated device and bootloader, names in UTF-8, names Windows cuts, and
# the targets Windows refuses (devices, read-only files).
#
# usage: travik_cli_wine_test.sh WINE_RUN TRAVIK_EXE LINUX_TRAVIK
set -uo pipefail
source "$(dirname "$0")/../support/checks.sh"

wine_run=$1
travik_exe=$2
linux_travik=$3

if [ ! -x "$linux_travik" ]; then
    echo "FAIL: the Linux build's travik ($linux_travik) is not built: build it first (scripts/build.sh)"
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/travik-wine-cli.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

travik() { "$wine_run" "$travik_exe" "$@"; }
status() { "$@" >/dev/null 2>&1; echo $?; }

# 1. The four factory maps: the files travik.exe writes, with -o and to
#    standard output, are the Linux build's, byte for byte.
for mode in 1 2 3 4; do
    "$linux_travik" factory "$mode" -o "linux-$mode.travik"
    travik factory "$mode" -o "windows-$mode.travik"
    check "factory $mode -o: the Linux build's bytes" "$(sha256sum < "linux-$mode.travik")" "$(sha256sum < "windows-$mode.travik")"
    travik factory "$mode" > "windows-stdout-$mode.travik"
    check "factory $mode to standard output: the Linux build's bytes" "$(sha256sum < "linux-$mode.travik")" "$(sha256sum < "windows-stdout-$mode.travik")"
done
check "CR LF line ends, as on Linux" "$(wc -l < windows-4.travik)" "$(grep -c $'\r$' windows-4.travik)"

# 2. What it prints about maps is what the Linux build prints.
for command in "bytes 3" "show Logic" "bytes 2" "show 2"; do
    # shellcheck disable=SC2086
    check "travik $command as on Linux" "$("$linux_travik" $command | sha256sum)" "$(travik $command | sha256sum)"
done
check "check a map written on Windows" "OK" "$(travik check windows-4.travik)"
sed -e 's/chan="1" value="40"/chan="0" value="40"/' -e '/id="50"/d' windows-4.travik > bad.travik
check "check names each problem, as on Linux" "$("$linux_travik" check bad.travik)" "$(travik check bad.travik)"
check "check of a bad map: status 1" "1" "$(status travik check bad.travik)"
check "a file sends what its mode sends" "$(travik bytes 4)" "$(travik bytes windows-4.travik)"

# 3. The simulated device and its bootloader.
check "send --simulate" "Done!" "$(travik send windows-4.travik --simulate | head -1)"
head -c 1025 /dev/urandom > fw.bin
expected=$(printf 'sha256 %s 1025\nfill 511 bytes of 0xFF after the image, to the end of its last block' "$(sha256sum fw.bin | cut -d' ' -f1)")
check "firmware upgrade --simulate writes the image" "$expected" "$(travik firmware upgrade fw.bin --simulate 2>/dev/null | tail -2 | tr -d '\r')"
check "send to a missing port fails" "1" "$(status travik send 1 --port "No Such Port")"

# 4. Recognition, with the names WinMM cuts after 31 characters.
check "recognise" "170 Dalvi V+" "$(travik recognise "  DALVI V+ ")"
check "recognise a cut Dalvi V+" "170 Dalvi V+" "$(travik recognise "MIDIOUT2 (Zorvane Audio Dalvi V")"
check "recognise a cut name that could be two products" "2000 Unknown" "$(travik recognise "MIDIOUT2 (Zorvane Audio Dalvi K")"
check "the same name whole, on Linux" "117 Dalvi K" "$("$linux_travik" recognise "MIDIOUT2 (Zorvane Audio Dalvi K")"

# 5. Names in UTF-8: arguments, files and what is printed about them.
name="Kärtchen ü€ 日本.travik"
travik factory 1 -o "$name"
check "a UTF-8 file name is written as given" "$(sha256sum < linux-1.travik)" "$(sha256sum < "$name" 2>/dev/null)"
check "and read back" "OK" "$(travik check "$name")"
check "a UTF-8 name in a message" "travik: nicht-da-ü€.travik: no such file" \
    "$(travik check "nicht-da-ü€.travik" 2>&1 | head -1)"

# 6. Targets that are not regular files are refused at once; a read-only
#    file is left as it was.
for device in NUL CON COM1 "nul.travik" 'CONIN$'; do
    result=$(timeout 30 "$wine_run" "$travik_exe" firmware upgrade "$device" --simulate 2>err.txt </dev/null >/dev/null; echo "$?|$(tail -1 err.txt | tr -d '\r')")
    check "a device is no image: $device" "1|travik: $device: Wrong file or cannot find this file! (the file is a device, not a regular file)" "$result"
    result=$(timeout 30 "$wine_run" "$travik_exe" check "$device" 2>&1 </dev/null >/dev/null; echo "|$?")
    check "a device is no map: $device" "1" "${result##*|}"
done
echo "old content" > read-only.travik
chmod 444 read-only.travik
check "-o onto a read-only file fails" "1" "$(status travik factory 1 -o read-only.travik)"
check "the read-only file is as it was" "old content" "$(cat read-only.travik)"
mkdir folder.travik
check "-o onto a folder fails" "1" "$(status travik factory 1 -o folder.travik)"
check "nothing left beside the targets" "" "$(ls -A | grep -iv -e '\.travik$' -e '^fw\.bin$' -e '^err\.txt$' || true)"

# 7. Exit statuses.
check "no command: 2" "2" "$(status travik)"
check "unknown command: 2" "2" "$(status travik frobnicate)"
check "bad mode: 2" "2" "$(status travik factory 5)"
check "mode 0: 2" "2" "$(status travik factory 0)"
check "help: 0" "0" "$(status travik --help)"
check "version, as the Linux build's" "$("$linux_travik" --version)" "$(travik --version | tr -d '\r')"

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
