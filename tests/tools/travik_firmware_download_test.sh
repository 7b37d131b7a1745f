#!/usr/bin/env bash
# travik firmware download and upgrade --latest against a firmware server on
# 127.0.0.1 whose list holds one entry per kind of answer: what is no whole,
# plain image for the product is refused and writes nothing; a good image, also
# behind a redirect whose first header is its Location, is taken byte for byte.
#
# usage: travik_firmware_download_test.sh TRAVIK FIRMWARE_SERVER
set -uo pipefail
source "$(dirname "$0")/../support/checks.sh"
travik="$(realpath "$1")"
server="$(realpath "$2")"
work="$(mktemp -d)"
cd "$work" || exit 2

# An image that is binary throughout, of a size the bootloader takes.
head -c 3000 /dev/urandom > image.bin
serve_firmware "$server" image.bin --cases

sha() { sha256sum "$1" | cut -d' ' -f1; }

# Taken: the highest version (2.0, the list's last; 0.1 comes first), a named
# version, a redirect.
for version in "" good redirect; do
    rm -f out.bin
    if [ -z "$version" ]; then
        output="$("$travik" firmware download --server "$base" -o out.bin 2>&1)"; status=$?
        name="the highest version"
    else
        output="$("$travik" firmware download --server "$base" --version "$version" -o out.bin 2>&1)"; status=$?
        name="version $version"
    fi
    check "$name: exit status" "0" "$status"
    if cmp -s image.bin out.bin; then :; else check "$name: the image byte for byte" "same" "different or missing"; fi
    check "$name: what it prints" \
        "$(printf 'version %s\nsize 3000\nsha256 %s' "${version:-2.0}" "$(sha image.bin)")" "$output"
done

# Refused: nothing written, the reason after "travik: ", status 1.
# A body is whole only with a length that is met or chunks up to the last one.
for version in identity-cut empty-coding-cut spaced-chunked-cut no-length chunked-cut \
    type-first partial gzip short long text-html text-utf16 text-json fw-hash fw-dot fw-dot-slash fw-query fw-parent; do
    rm -f out.bin
    output="$("$travik" firmware download --server "$base" --version "$version" -o out.bin 2>&1 >/dev/null)"; status=$?
    check "$version: exit status" "1" "$status"
    check "$version: nothing written" "no file" "$([ -e out.bin ] && echo "a file" || echo "no file")"
    case "$output" in
        "travik: "*"Could not download firmware file"*) ;;
        *) check "$version: the reason" "travik: ...Could not download firmware file..." "$output" ;;
    esac
done

# A refused download leaves an existing file as it was.
printf 'earlier' > kept.bin
"$travik" firmware download --server "$base" --version partial -o kept.bin >/dev/null 2>&1
check "a refused download keeps the file" "earlier" "$(cat kept.bin)"

# No such version, no -o, no server.
check "an unknown version" "1" "$("$travik" firmware download --server "$base" --version 9.9 -o out.bin >/dev/null 2>&1; echo $?)"
check "without -o" "2" "$("$travik" firmware download --server "$base" >/dev/null 2>&1; echo $?)"
check "nothing written without a version" "no file" "$([ -e out.bin ] && echo "a file" || echo "no file")"

# No entry that names no file ever fetched the base address.
check "the base address was never asked for" "" "$(grep -x '/' requests.log)"

# upgrade --latest: the highest version, downloaded and uploaded in one go; the
# bootloader pads it to whole blocks, as it does the same image from a file.
output="$("$travik" firmware upgrade --latest --server "$base" --simulate 2>/dev/null)"; status=$?
check "upgrade --latest: exit status" "0" "$status"
check "upgrade --latest uploads what an upgrade of the image uploads" \
    "$("$travik" firmware upgrade image.bin --simulate 2>/dev/null)" "$output"
check "upgrade --latest and IMAGE" "2" "$("$travik" firmware upgrade image.bin --latest --simulate >/dev/null 2>&1; echo $?)"
check "upgrade without IMAGE or --latest" "2" "$("$travik" firmware upgrade --simulate >/dev/null 2>&1; echo $?)"

# A server that cuts the image off after its head promised all of it: nothing
# is written, nothing is uploaded.
"$server" image.bin cut-base-url --cut > cut-requests.log 2>&1 &
cut_server_pid=$!
trap 'kill "$server_pid" "$cut_server_pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
wait_until 10 "the cutting firmware server's address" file_filled cut-base-url || true
cut_base="$(cat cut-base-url 2>/dev/null)"
[ -n "$cut_base" ] || { echo "FAIL: the cutting firmware server did not start"; exit 1; }
rm -f out.bin
output="$("$travik" firmware download --server "$cut_base" -o out.bin 2>&1)"; status=$?
check "a cut image: download status" "1" "$status"
check "a cut image: nothing written" "no file" "$([ -e out.bin ] && echo "a file" || echo "no file")"
case "$output" in
    "travik: "*"Could not download firmware file: The server sent its answer in a transfer coding other than chunked"*) ;;
    *) check "a cut image: the reason" "travik: ...Could not download firmware file: The server sent its answer in a transfer coding other than chunked..." "$output" ;;
esac
output="$("$travik" firmware upgrade --latest --server "$cut_base" --simulate 2>&1)"; status=$?
check "a cut image: upgrade --latest status" "1" "$status"
check "a cut image: nothing uploaded" "" "$(printf '%s\n' "$output" | grep -e upgraded -e sha256 -e Connecting)"

# A local file that is text is refused as the wizard's Load File refuses it.
{ printf '<!-- saved page -->\n<html>'; for _ in $(seq 100); do printf '<p>Download</p>'; done; } > page.bin
check "upgrade of a text file" "1" "$("$travik" firmware upgrade page.bin --simulate >/dev/null 2>&1; echo $?)"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "firmware download: all checks passed"
