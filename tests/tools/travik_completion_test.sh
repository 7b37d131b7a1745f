#!/usr/bin/env bash
# travik's bash completion, loaded as bash-completion loads it, asked for the
# completions of command lines as a user types them.
#
# usage: travik_completion_test.sh COMPLETION_FILE TRAVIK
set -uo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 COMPLETION_FILE TRAVIK" >&2
    exit 2
fi

completion=$(realpath "$1")
travik=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/travik-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# A folder to complete file names in, and a travik stand-in whose "ports" lists
# a port with a blank in its name (there is no MIDI service here).
mkdir maps
touch ud.travik notes.txt fw.bin
cat >fake-travik <<EOF
#!/bin/sh
[ "\$1" = ports ] && { echo "Dalvi V+"; echo "Other Port"; exit 0; }
exec "$travik" "\$@"
EOF
chmod +x fake-travik

# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion"

failures=0

# complete WORD... : the completions, one a line, sorted, of a command line whose
# last word is the one being completed.
complete_line()
{
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _travik
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}

check()   # check DESCRIPTION EXPECTED WORD...
{
    local description=$1 expected=$2
    shift 2
    local actual
    actual=$(complete_line "$@")
    if [ "$actual" != "$expected" ]; then
        echo "FAIL: $description"
        echo "  line:     $*"
        echo "  expected: $(tr '\n' ' ' <<<"$expected")"
        echo "  actual:   $(tr '\n' ' ' <<<"$actual")"
        failures=$((failures + 1))
    fi
}

lines() { printf '%s\n' "$@" | sort; }

check "the commands and global options" \
    "$(lines --help --version bytes check diff factory firmware help ports recognise send set show)" travik ""
check "a command from its start" "firmware" travik fi
check "firmware's subcommands" "$(lines download list upgrade)" travik firmware ""
check "a mode with a blank, quoted" 'Pro\ Tools' travik show Pro
check "modes and map files for show" "$(lines 1 2 3 4 Logic 'Logic\ Pro' Mackie MCP HUI 'Pro\ Tools' 'User\ Defined' maps ud.travik)" travik show ""
check "factory takes a mode, not a file" "$(lines 1 2 3 4 Logic 'Logic\ Pro' Mackie MCP HUI 'Pro\ Tools' 'User\ Defined')" travik factory ""
check "factory's options after the mode" "$(lines -o --help --version)" travik factory 4 -
check "nothing after factory's mode" "" travik factory 4 ""
check "-o takes a file name" "$(lines maps ud.travik)" travik factory 4 -o ""
check "check takes map files and folders" "$(lines maps ud.travik)" travik check ""
check "send's options" "$(lines --help --port --simulate --version)" travik send ud.travik --
check "port names, quoted" "$(lines 'Dalvi\ V+' 'Other\ Port')" ./fake-travik send ud.travik --port ""
check "a port name from its start" 'Dalvi\ V+' ./fake-travik send 1 --port Da
check "after --port NAME, no more operands" "" ./fake-travik send 1 --port "Dalvi V+" ""
check "recognise takes a port name" "$(lines 'Dalvi\ V+' 'Other\ Port')" ./fake-travik recognise ""
check "firmware upgrade takes any file" "$(lines fake-travik fw.bin maps notes.txt ud.travik)" travik firmware upgrade ""
check "firmware upgrade's options" "$(lines --help --latest --pid --port --server --simulate --version)" travik firmware upgrade fw.bin --
check "firmware download's options" "$(lines --help --pid --server --version)" travik firmware download --
check "firmware download's -o takes an image" "$(lines fake-travik fw.bin)" travik firmware download -o f
check "firmware list's options" "$(lines --help --pid --server --version)" travik firmware list --
check "firmware's options" "$(lines --help --version)" travik firmware -
check "no completion for a product id" "" travik firmware list --pid ""
check "help takes a command" "$(lines bytes check diff factory firmware help ports recognise send set show)" travik help ""
check "help firmware takes its subcommands" "$(lines download list upgrade)" travik help firmware ""
check "nothing after help and another command" "" travik help show ""
check "set takes a map file first" "$(lines maps ud.travik)" travik set ""
check "no completion for a control id" "" travik set ud.travik ""
check "set's message types, as the editor and the file name them" "$(lines CC Note Pitch cc note pitch)" travik set ud.travik 9 ""
check "a message type from its start" "pitch" travik set ud.travik 9 p
check "an editor's message type from its start" "Pitch" travik set ud.travik 9 P
check "a mode by the editor's name, quoted" 'Logic\ Pro' travik show "Logic "
check "no completion for a channel or value" "" travik set ud.travik 9 cc ""
check "set's -o takes a file name" "$(lines maps ud.travik)" travik set ud.travik 9 cc 1 7 -o ""
check "diff takes two maps" "$(lines 1 2 3 4 Logic 'Logic\ Pro' Mackie MCP HUI 'Pro\ Tools' 'User\ Defined' maps ud.travik)" travik diff ud.travik ""
check "nothing after diff's two maps" "" travik diff 1 ud.travik ""
check "show's formats" "$(lines text tsv)" travik show 1 --format ""
check "show's options" "$(lines --format --help --version)" travik show 1 --
check "an unknown command completes nothing" "" travik frobnicate ""

# The commands the completion offers are the commands travik's usage lists.
usage_commands=$("$travik" --help | sed -n 's/^  \([a-z][a-z]*\) .*/\1/p' | sort -u)
offered=$(complete_line travik "" | grep -v '^-')
if [ "$usage_commands" != "$offered" ]; then
    echo "FAIL: the completion's commands are not travik's"
    echo "  usage:      $(tr '\n' ' ' <<<"$usage_commands")"
    echo "  completion: $(tr '\n' ' ' <<<"$offered")"
    failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all completion checks passed"
