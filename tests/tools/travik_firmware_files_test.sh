#!/usr/bin/env bash
# travik's firmware and the file system, against a firmware server on 127.0.0.1:
#
# - "firmware download -o" writes through the program's one checked writer: a
#   full disk, a folder, a device, a FIFO, a read-only file or a missing folder
#   is refused with its reason and left as it was; a link is followed to its
#   file (as the map save does), a file keeps its mode, and SIGTERM during the
#   write leaves the file whole and nothing beside it;
# - an image reaches the device as it was checked, from memory: "upgrade
#   --latest" with TMPDIR on a full disk flashes the whole image, and a file
#   renamed over the image after its check never reaches the device.
#
# The full disks are small tmpfs mounts in a private mount namespace and the
# device a node made with mknod: both need root, and are skipped without it.
#
# usage: travik_firmware_files_test.sh TRAVIK FIRMWARE_SERVER
set -uo pipefail
source "$(dirname "$0")/../support/checks.sh"
travik="$(realpath "$1")"
server="$(realpath "$2")"
work="$(mktemp -d)"
cd "$work" || exit 2

# An image larger than the full disks below (8 kB tmpfs mounts), of 24 blocks,
# the last one not quite full.
head -c 12000 /dev/urandom > image.bin
serve_firmware "$server" image.bin

sha() { sha256sum "$1" | cut -d' ' -f1; }
mode() { stat -c %a "$1"; }
kind() { stat -c %F "$1" 2>/dev/null || echo "nothing"; }
entries() { find "$1" -mindepth 1 -maxdepth 1 | wc -l; }
image_sha="$(sha image.bin)"
download_lines="$(printf 'version 1.3\nsize 12000\nsha256 %s' "$image_sha")"
upgrade_lines="$(printf 'Your firmware has been upgraded!\nsha256 %s 12000\nfill 288 bytes of 0xFF after the image, to the end of its last block' "$image_sha")"

# Every name in a folder but those given: what a write left beside its target.
others_there() { local names; names=$(others "$@"); echo "$names"; [ -n "$names" ]; }

others() {
    local folder=$1
    shift
    find "$folder" -mindepth 1 -maxdepth 1 -printf '%f\n' | grep -vxF -f <(printf '%s\n' "$@") | tr '\n' ' '
}

as_root=false
if [ "$(id -u)" = 0 ] && unshare -m --propagation private true 2>/dev/null; then
    as_root=true
else
    echo "not root: the full-disk and device-node checks are skipped"
fi

#===============================================================================
# firmware download -o: odd targets, each in a folder of its own.
# name | set up (in the folder) | status | the message's end | a probe | what it
# says afterwards (IMAGE: the image's SHA-256); no "|" inside a field
while IFS='|' read -r name setup status message probe expected; do
    rm -rf t && mkdir t && (cd t && eval "$setup")
    output="$(cd t && timeout 20 "$travik" firmware download --server "$base" -o target.bin 2>&1)"
    check "$name: status" "$status" "$?"
    if [ "$status" = 0 ]; then
        check "$name: output" "$download_lines" "$output"
    else
        check "$name: the reason" "travik: target.bin: could not be written: $message" "$output"
    fi
    check "$name: afterwards" "${expected//IMAGE/$image_sha}" "$(cd t && eval "$probe" 2>&1)"
    check "$name: nothing left beside it" "" "$(others t target.bin real.bin made.bin)"
done <<'EOF'
a read-only file|printf earlier > target.bin; chmod 0444 target.bin|1|the file is read-only|echo "$(cat target.bin) $(stat -c %a target.bin)"|earlier 444
a 0640 file keeps its mode|printf earlier > target.bin; chmod 0640 target.bin|0||echo "$(sha target.bin) $(stat -c %a target.bin)"|IMAGE 640
a link is followed to its file|printf earlier > real.bin; chmod 0600 real.bin; ln -s real.bin target.bin|0||echo "$(stat -c %F target.bin) $(sha real.bin) $(stat -c %a real.bin)"|symbolic link IMAGE 600
a link to nothing makes its file|ln -s made.bin target.bin|0||echo "$(stat -c %F target.bin) $(sha made.bin)"|symbolic link IMAGE
an empty folder|mkdir target.bin|1|it is a folder|echo "$(stat -c %F target.bin) $(entries target.bin)"|directory 0
a FIFO|mkfifo target.bin|1|it is not a regular file|stat -c %F target.bin|fifo
EOF

# A folder that is not there, and a device node (root may write to one).
output="$("$travik" firmware download --server "$base" -o missing/target.bin 2>&1)"
check "a missing folder" "1|travik: missing/target.bin: could not be written: the folder does not exist" "$?|$output"
if $as_root; then
    rm -rf t && mkdir t && mknod t/target.bin c 1 3
    output="$(cd t && "$travik" firmware download --server "$base" -o target.bin 2>&1)"
    check "a device node, as root" "1|travik: target.bin: could not be written: it is not a regular file|character special file" \
        "$?|$output|$(kind t/target.bin)"
fi

#===============================================================================
# A full disk: the file is left as it was, the reason said, status 1.
if $as_root; then
    mkdir -p disk
    result="$(unshare -m --propagation private bash -c '
        mount -t tmpfs -o size=8k none "$PWD/disk" || exit 99
        printf earlier > disk/fw.bin
        "$1" firmware download --server "$2" -o disk/fw.bin >/dev/null 2>err.txt
        echo "status $?|$(cat err.txt)|$(cat disk/fw.bin)|$(ls -A disk | tr "\n" " ")"
    ' _ "$travik" "$base")"
    check "download -o on a full disk" \
        "status 1|travik: disk/fw.bin: could not be written: the disk is full|earlier|fw.bin " "$result"

    # upgrade --latest with TMPDIR on a full disk: the download never touches
    # the disk, and the device gets the whole image.
    mkdir -p tmp
    result="$(unshare -m --propagation private bash -c '
        mount -t tmpfs -o size=8k none "$PWD/tmp" || exit 99
        TMPDIR="$PWD/tmp" "$1" firmware upgrade --latest --server "$2" --simulate 2>/dev/null
        echo "status $?|$(ls -A tmp | tr "\n" " ")"
    ' _ "$travik" "$base")"
    check "upgrade --latest with TMPDIR on a full disk" "$upgrade_lines"$'\n'"status 0|" "$result"
fi

#===============================================================================
# SIGTERM while the downloaded image is being written (the rename held up for
# 2 s by strace): the program ends by the signal once the file is whole, with
# nothing left beside it.
if command -v strace >/dev/null; then
    rm -rf t && mkdir t && printf earlier > t/target.bin
    (cd t && exec strace -f -o /dev/null -e inject=rename,renameat,renameat2:delay_enter=2000000 \
        "$travik" firmware download --server "$base" -o target.bin >/dev/null 2>&1) &
    strace_pid=$!
    wait_until 20 "the download's file beside target.bin" others_there t target.bin 2>/dev/null || true
    check "SIGTERM: the write was under way" "yes" "$([ -n "$(others t target.bin)" ] && echo yes || echo no)"
    kill -TERM "$(pgrep -P "$strace_pid")" 2>/dev/null
    wait "$strace_pid"
    check "SIGTERM: ended by the signal" "143" "$?"
    check "SIGTERM: the file is the whole image" "$image_sha" "$(sha t/target.bin)"
    check "SIGTERM: nothing left beside it" "" "$(others t target.bin)"
else
    echo "strace is not installed: the SIGTERM check is skipped"
fi

#===============================================================================
# A page renamed over the image right after the image was read for its check
# (the first close of the file wakes the renamer): the device gets the image
# that was checked, never the page.
{ printf '<!-- saved page -->\n<html>'; for _ in $(seq 100); do printf '<p>Download</p>'; done; } > page.bin
for run in 1 2 3; do
    cp image.bin race.bin
    cp page.bin page-$run.bin
    python3 - race.bin page-$run.bin > racer.out <<'EOF' &
import ctypes, os, sys
libc = ctypes.CDLL(None, use_errno=True)
fd = libc.inotify_init()
if fd < 0 or libc.inotify_add_watch(fd, sys.argv[1].encode(), 0x10) < 0:  # IN_CLOSE_NOWRITE
    sys.exit(1)
print("ready", flush=True)
os.read(fd, 4096)
os.rename(sys.argv[2], sys.argv[1])
print("renamed", flush=True)
EOF
    racer=$!
    wait_until 10 "the renamer to be ready" grep -q ready racer.out || true
    output="$("$travik" firmware upgrade race.bin --simulate 2>/dev/null)"
    status=$?
    wait "$racer"
    check "run $run: the page was renamed over the image" "renamed" "$(tail -1 racer.out)"
    check "run $run: the checked image is what the device got" "0|$upgrade_lines" "$status|$output"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "firmware files: all checks passed"
