#!/usr/bin/env bash
# Every file of the source tree that starts with "#!" is meant to be run as it
# is, so it has its run bit, in git's index (what a fresh clone gets) and here.
set -uo pipefail
cd "${1:-$(dirname "$0")/../..}" || exit 1
failures=0

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    listing="$(git ls-files -s)"
else
    listing="$(find . -path ./build -prune -o -path './build-*' -prune -o -path ./.git -prune -o -type f -printf '0 0 0\t%P\n')"
fi

while IFS=$'\t' read -r info path; do
    [ -f "$path" ] || continue
    [ "$(head -c 2 "$path" | tr -d '\0')" = '#!' ] || continue
    mode="${info%% *}"
    if [ "$mode" != 0 ] && [ "$mode" != 100755 ]; then
        echo "FAIL: $path starts with #! but git records it as $mode, not executable"
        failures=$((failures + 1))
    fi
    if [ ! -x "$path" ]; then
        echo "FAIL: $path starts with #! but has no run bit"
        failures=$((failures + 1))
    fi
done <<<"$listing"

if [ "$failures" -ne 0 ]; then
    echo "$failures file(s) without their run bit (git update-index --chmod=+x FILE; chmod +x FILE)"
    exit 1
fi
echo "every script has its run bit"
