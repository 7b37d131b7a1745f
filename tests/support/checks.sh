# Sourced by the command-line test scripts. check DESCRIPTION EXPECTED ACTUAL
# counts a check and, when ACTUAL is not EXPECTED, says so and counts a
# failure; a script ends by reporting `failures` (and `checks`).
failures=0
checks=0

check() {
    checks=$((checks + 1))
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1"
        echo "  expected: $2"
        echo "  actual:   $3"
        failures=$((failures + 1))
    fi
}
