#!/usr/bin/env bash
# Checks that every C++ source of the project is formatted as .clang-format
# says; prints the files that are not and exits 1. With --fix, formats them.
#
# usage: check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format}
command -v "$clang_format" >/dev/null || { echo "check-format: $clang_format is not installed" >&2; exit 2; }

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
    mapfile -t files < <(find app zorvane_core zorvane_firmware sim tools tests resources -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)
fi

# A file deleted but not yet committed is still in git's list.
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
files=("${existing[@]}")

if [ "${1:-}" = "--fix" ]; then
    "$clang_format" -i "${files[@]}"
    exit 0
fi

# One run over every file; its complaints name the files ("FILE:LINE:COL: error:").
if report=$("$clang_format" --dry-run --Werror "${files[@]}" 2>&1); then
    echo "${#files[@]} files formatted"
    exit 0
fi
echo "not formatted as .clang-format says (fix with scripts/check-format.sh --fix):" >&2
grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
exit 1
