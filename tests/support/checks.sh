# Sourced by the command-line test scripts. check DESCRIPTION EXPECTED ACTUAL
# counts a check and, when ACTUAL is not EXPECTED, says so and counts a
# failure; a script ends by reporting `failures` (and `checks`).
failures=0
checks=0

# wait_until, the scripts' one wait.
# shellcheck source=scripts/lib/wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/wait.sh"

check() {
    checks=$((checks + 1))
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1"
        echo "  expected: $2"
        echo "  actual:   $3"
        failures=$((failures + 1))
    fi
}

# serve_firmware SERVER IMAGE [OPTIONS...] starts the test firmware server on
# IMAGE in the current folder (its requests in requests.log), sets `base` to its
# address and `server_pid`, and stops it when the script exits; a server that
# gives no address ends the script.
serve_firmware() {
    local server="$1" image="$2"
    shift 2
    "$server" "$image" base-url "$@" > requests.log 2>&1 &
    server_pid=$!
    trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT

    wait_until 10 "the firmware server's address" file_filled base-url \
        || { echo "FAIL: the firmware server did not start: $(cat requests.log)"; exit 1; }
    base="$(cat base-url)"
}
