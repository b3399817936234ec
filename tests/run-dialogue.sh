#!/usr/bin/env bash
# Runs one case of dialogues.txt against a program given as a command: feeds
# it the case's input, then checks its standard output byte for byte, an
# empty standard error and exit status 0.
#
# Usage: run-dialogue.sh [--crlf] CASE COMMAND [ARGUMENT...]
#   --crlf  expect every line break written as CR LF (a Windows program)
set -uo pipefail

crlf=
if [[ ${1-} == --crlf ]]; then
    crlf=1
    shift
fi
(($# >= 2)) || { echo "usage: run-dialogue.sh [--crlf] CASE COMMAND [ARGUMENT...]" >&2; exit 2; }
name=$1
shift
table=$(dirname "$0")/dialogues.txt

# The case runs from its name to the next name; its sides are still escaped.
input=
output=
found=
while IFS= read -r line || [[ -n $line ]]; do
    if [[ -z $found ]]; then
        [[ $line == "$name" ]] && found=1
        continue
    fi
    case $line in
        '' | '#'* | '<') ;;
        '< '*) input+=${line:2} ;;
        '> '*) output+=${line:2} ;;
        *) break ;;
    esac
done <"$table"
[[ -n $found ]] || { echo "no case $name in $table" >&2; exit 2; }
if [[ -n $crlf ]]; then
    output=${output//\\n/\\r\\n}
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# printf %b resolves the table's escapes: \n \r \t \v \f \\ \xHH.
printf '%b' "$input" >"$work/input"
printf '%b' "$output" >"$work/expected"
timeout 60 "$@" <"$work/input" >"$work/output" 2>"$work/error"
status=$?

failed=0
if ! cmp -s "$work/expected" "$work/output"; then
    echo "standard output differs; expected, then written (sed -n l: \\r shown, \$ ends a line):"
    sed -n "l 0" "$work/expected"
    echo "--"
    sed -n "l 0" "$work/output"
    failed=1
fi
if [[ -s $work/error ]]; then
    echo "standard error is not empty:"
    cat "$work/error"
    failed=1
fi
if ((status != 0)); then
    echo "exit status $status, not 0"
    failed=1
fi
exit "$failed"
