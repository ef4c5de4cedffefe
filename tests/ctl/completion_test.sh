#!/usr/bin/env bash
# qvusb-ctl's bash completion: the words offered at each place of a command
# line, as bash asks for them.
#
#   completion_test.sh <completion script>
set -u

# shellcheck source=/dev/null
source "$1" || exit 1
complete -p qvusb-ctl >/dev/null || {
    echo "FAIL the script registers no completion for qvusb-ctl"
    exit 1
}

failed=0
# expect "<words on the line, the last one being completed>" "<offered words>"
expect() {
    read -r -a COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _qvusb_ctl qvusb-ctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got="${COMPREPLY[*]}"
    if [ "$got" = "$2" ]; then
        echo "PASS '$1'"
    else
        echo "FAIL '$1': got '$got', wanted '$2'"
        failed=$((failed + 1))
    fi
}

expect "qvusb-ctl " "--help --version --quiet status light buzzer reset"
expect "qvusb-ctl --q" "--quiet"
expect "qvusb-ctl --quiet l" "light"
expect "qvusb-ctl light " "red yellow green blue clear"
expect "qvusb-ctl light b" "blue"
expect "qvusb-ctl light red " "off steady pt1 pt2 pt3 pt4"
expect "qvusb-ctl light red p" "pt1 pt2 pt3 pt4"
expect "qvusb-ctl light red pt1 " "status light buzzer reset"
expect "qvusb-ctl light red pt1 light g" "green"
expect "qvusb-ctl buzzer " "off continuous pt1 pt2 pt3 pt4"
expect "qvusb-ctl buzzer pt1 --" "--count --pitch-a --pitch-b"
expect "qvusb-ctl buzzer pt1 --count 1" "1 10 11 12 13 14 15"
expect "qvusb-ctl buzzer pt1 --count 3 " "--count --pitch-a --pitch-b status light buzzer reset"
expect "qvusb-ctl buzzer pt1 --pitch-a 23" "2349.3"
expect "qvusb-ctl buzzer pt1 --pitch-b " \
    "1760.0 1864.7 1975.5 2093.0 2217.5 2349.3 2489.0 2637.0 2793.8 2960.0 3136.0 3322.4 3520.0 off default"
expect "qvusb-ctl buzzer pt1 --pitch-b d" "default"
expect "qvusb-ctl reset " "status light buzzer reset"
expect "qvusb-ctl status r" "reset"

if [ "$failed" -ne 0 ]; then
    echo "$failed failed"
    exit 1
fi
echo "all passed"
