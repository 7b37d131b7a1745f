#!/usr/bin/env bash
# The Debian package, as a user gets it: made with CPack from the build, unpacked
# with dpkg-deb into a temporary folder, its files checked where they belong and
# the unpacked travik run; the desktop entry, the metainfo, the MIME type and the
# manual pages checked with Debian's own tools where they are installed, and the
# whole package with lintian (errors fail, warnings are printed).
#
# usage: package_test.sh BUILD_DIR VERSION APP_ID PACKAGE_NAME
set -euo pipefail

if [ $# -ne 4 ]; then
    echo "usage: $0 BUILD_DIR VERSION APP_ID PACKAGE_NAME" >&2
    exit 2
fi

build=$(realpath "$1")
version=$2
app_id=$3
package=$4

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }
have() { command -v "$1" >/dev/null 2>&1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/travik-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

# ------------------------------------------------------------------------------
step "cpack -G DEB"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/cpack/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}
echo "$(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
[ "$(basename "$deb")" = "${package}_${version}-1_$(dpkg --print-architecture).deb" ] \
    || fail "the package file is named $(basename "$deb")"

# ------------------------------------------------------------------------------
step "control fields"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = "$package" ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "Version: $(field Version), not $version-1"
[ "$(field Section)" = sound ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
depends=$(field Depends)
# dpkg-shlibdeps worked out the libraries the binaries link; JUCE's run-time X
# libraries are named by hand.
for dependency in libc6 libstdc++6 libasound2 libcurl3-gnutls libfreetype6 libx11-6 libxext6; do
    grep -q "\b$dependency\b" <<<"$depends" || fail "Depends lacks $dependency: $depends"
done
[ -n "$(field Description | sed -n 2p)" ] || fail "no extended description"

# ------------------------------------------------------------------------------
step "the files, each where it belongs"
dpkg-deb -x "$deb" "$work/root"
root=$work/root

expected="usr/bin/DalviVPlusTravik
usr/bin/travik
usr/share/applications/$app_id.desktop
usr/share/bash-completion/completions/travik
usr/share/doc/$package/changelog.Debian.gz
usr/share/doc/$package/copyright
usr/share/icons/hicolor/scalable/apps/$app_id.svg
usr/share/man/man1/DalviVPlusTravik.1.gz
usr/share/man/man1/travik.1.gz
usr/share/metainfo/$app_id.metainfo.xml
usr/share/mime/packages/$app_id.xml"
for size in 16 22 24 32 48 64 128 256 512; do
    expected+=$'\n'"usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
done

(cd "$root" && find . -type f | sed 's|^\./||' | sort) >"$work/files"
sort <<<"$expected" >"$work/expected"
diff -u "$work/expected" "$work/files" >&2 || fail "the package holds other files than expected (- missing, + unexpected)"

for program in DalviVPlusTravik travik; do
    [ "$(stat -c %a "$root/usr/bin/$program")" = 755 ] || fail "usr/bin/$program is not mode 755"
    if ldd "$root/usr/bin/$program" | grep -q "not found"; then
        fail "usr/bin/$program misses libraries: $(ldd "$root/usr/bin/$program" | grep "not found")"
    fi
done

# ------------------------------------------------------------------------------
step "the unpacked travik runs"
travik=$root/usr/bin/travik
[ "$("$travik" --version)" = "travik $version" ] || fail "travik --version says \"$("$travik" --version)\""
"$travik" factory "User Defined" -o "$work/ud.travik" || fail "travik factory failed"
[ "$("$travik" check "$work/ud.travik")" = OK ] || fail "travik check of a factory map is not OK"

# Every travik example of the README and of the manual page runs as written with
# the installed travik, in a folder of its own, in the order shown; those that
# need a device, a MIDI service or the internet are left out.
step "the README's and the manual page's travik examples run"
source_dir=$(realpath "$(dirname "$0")/../..")
mkdir "$work/examples"
{
    sed -n '/^## The command-line tool/,/^## /p' "$source_dir/README.md" | sed -n '/^```sh$/,/^```$/p'
    sed -n '/^# EXAMPLES/,/^# /p' "$source_dir/tools/travik/travik.1.scd" | sed -n '/^```$/,/^```$/p'
} | grep -v '^```' | grep -v '^export PATH=' > "$work/examples.sh"
[ "$(grep -c '^travik ' "$work/examples.sh")" -ge 10 ] || fail "fewer travik examples than expected: $(cat "$work/examples.sh")"
while IFS= read -r example; do
    case "$example" in
        ""|"#"*|*"(needs "*|*"--port "*|"travik ports"*|"travik firmware list"*|*"firmware download"*|*--latest*) continue ;;
    esac
    result=0
    (cd "$work/examples" && PATH="$root/usr/bin:$PATH" bash -c "set -o pipefail; $example") >"$work/example.out" 2>"$work/example.err" || result=$?
    # diff says "differ" with status 1 and nothing on standard error.
    if [ "$result" -ne 0 ] && ! { [ "$result" -eq 1 ] && [ ! -s "$work/example.err" ]; }; then
        fail "the example \"$example\" ended with status $result: $(cat "$work/example.err")"
    fi
done < "$work/examples.sh"

# ------------------------------------------------------------------------------
step "desktop entry"
desktop=$root/usr/share/applications/$app_id.desktop
entry() { sed -n "s/^$1=//p" "$desktop"; }
if have desktop-file-validate; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate found problems"
else
    echo "(desktop-file-validate not installed: not validated)"
fi
read -r exec_program exec_argument <<<"$(entry Exec)"
[ -x "$root/usr/bin/$exec_program" ] || fail "Exec runs $exec_program, which is not in usr/bin"
[ "$exec_argument" = %f ] || fail "Exec passes \"$exec_argument\", not the file (%f)"
[ "$(entry Icon)" = "$app_id" ] || fail "Icon is $(entry Icon), not $app_id"
mime_type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$root/usr/share/mime/packages/$app_id.xml")
[ "$(entry MimeType)" = "$mime_type;" ] || fail "MimeType is $(entry MimeType), the MIME package defines $mime_type"

step "MIME type of map files"
if have update-mime-database; then
    mkdir -p "$work/mime/packages"
    cp "$root/usr/share/mime/packages/$app_id.xml" "$work/mime/packages/"
    XDG_DATA_DIRS="$work" update-mime-database "$work/mime" 2>&1 | tee "$work/mime.log" >&2
    [ ! -s "$work/mime.log" ] || fail "update-mime-database complained"
    grep -qx "50:$mime_type:\*\.travik" "$work/mime/globs2" || fail "*.travik is not $mime_type: $(cat "$work/mime/globs2")"
else
    echo "(update-mime-database not installed: not checked)"
fi

step "AppStream metainfo"
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
if have appstreamcli; then
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate found problems"
else
    echo "(appstreamcli not installed: not validated)"
fi
release=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n1 | cut -d'"' -f2)
[ "$release" = "$version" ] || fail "the newest release in the metainfo is $release, not $version"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" || fail "the metainfo launches no $app_id.desktop"
grep -q '<screenshot type="default">' "$metainfo" || fail "the metainfo has no default screenshot"

# ------------------------------------------------------------------------------
step "icons: one per size, the size its folder names, and the SVG"
for size in 16 22 24 32 48 64 128 256 512; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
    got=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(32); print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8]==b"\x89PNG\r\n\x1a\n" else "not a PNG")' "$icon")
    [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done
svg=$root/usr/share/icons/hicolor/scalable/apps/$app_id.svg
if have rsvg-convert && have compare; then
    rsvg-convert -w 512 -h 512 "$svg" -o "$work/svg.png" || fail "the SVG icon does not render"
    # The SVG is drawn from the same shapes as the PNGs: it must look the same.
    # (compare's status is 1 when the images differ at all.)
    difference=$(compare -metric RMSE "$work/svg.png" "$root/usr/share/icons/hicolor/512x512/apps/$app_id.png" null: 2>&1 || true)
    difference=$(sed 's/.*(\(.*\))/\1/' <<<"$difference")
    python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) < 0.01 else 1)" "$difference" \
        || fail "the SVG icon differs from the 512-pixel PNG (RMSE $difference)"
else
    echo "(rsvg-convert or ImageMagick not installed: SVG not rendered)"
fi

# ------------------------------------------------------------------------------
step "manual pages"
for page in travik DalviVPlusTravik; do
    file=$root/usr/share/man/man1/$page.1.gz
    zcat "$file" | groff -man -ww -z 2>"$work/groff.log" || fail "groff failed on $page.1"
    [ ! -s "$work/groff.log" ] || fail "groff warns about $page.1: $(cat "$work/groff.log")"
    MANWIDTH=80 man -l "$file" 2>/dev/null >"$work/$page.txt" || fail "man cannot show $page.1"
    grep -q "^NAME" "$work/$page.txt" && grep -q "^SYNOPSIS" "$work/$page.txt" || fail "$page.1 has no NAME or SYNOPSIS"
    grep -q "Dalvi V+ Travik $version" "$work/$page.txt" || fail "$page.1 does not name version $version"
done
# Every command the usage text lists has its section in travik.1.
for command in $("$travik" --help | sed -n 's/^  \([a-z][a-z]*\) .*/\1/p' | sort -u); do
    grep -q "^   $command\b" "$work/travik.txt" || fail "travik.1 has no section for \"$command\""
done

# ------------------------------------------------------------------------------
step "copyright and changelog"
copyright=$root/usr/share/doc/$package/copyright
grep -q "^License: GPL-3.0-or-later$" "$copyright" || fail "the copyright file names no GPL-3.0-or-later licence"
grep -q "/usr/share/common-licenses/GPL-3" "$copyright" || fail "the copyright file does not point at common-licenses/GPL-3"
top=$(zcat "$root/usr/share/doc/$package/changelog.Debian.gz" | head -n1)
[[ $top == "$package ($version-1) "* ]] || fail "the changelog's newest entry is \"$top\", not $version-1"

# ------------------------------------------------------------------------------
step "lintian"
if have lintian; then
    status=0
    lintian --fail-on error --display-info --pedantic "$deb" >"$work/lintian.log" 2>&1 || status=$?
    grep -v '^running with root privileges' "$work/lintian.log" || true
    ! grep -q '^E: ' "$work/lintian.log" || fail "lintian reports errors"
    [ $status -eq 0 ] || fail "lintian ended with status $status"
else
    echo "(lintian not installed: not checked)"
fi

echo "PASS"
