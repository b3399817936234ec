#!/usr/bin/env bash
# The starter a person double-clicks in the Windows zip, run under wine from a
# folder whose path has spaces: the program answers the README's example in
# the starter's console, and then the console waits for a key.
#   starter-test.sh WINE STARTER PROGRAM
set -euo pipefail
wine=$1
work=$(mktemp -d)
folder="$work/Ana Maria/Downloads/matrix search"
mkdir -p "$folder"
cp "$2" "$3" "$folder/"
# Closing its input ends a starter still waiting for a key.
cleanup() {
    exec 3>&- || true
    wait || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "$1; the console showed:" >&2
    cat -A "$work/out" >&2
    exit 1
}

mkfifo "$work/in"
cd "$work"
{
    "$wine" cmd /c "$folder/${2##*/}" <"$work/in" 2>"$work/err"
    echo $? >"$work/status"
} | cat >"$work/out" &
exec 3>"$work/in"
printf '2\n3\n5 7 5\n1 5 9\n5\n' >&3

answer=$'Numar linii Numar coloane a[1][1]=a[1][2]=a[1][3]=a[2][1]=a[2][2]=a[2][3]=Cauta elementul '
answer+=$'Elementul s-a gasit in linia 1 si coloana 1\r\nElementul s-a gasit in linia 1 si coloana 3\r\n'
answer+=$'Elementul s-a gasit in linia 2 si coloana 2\r\n'
for _ in $(seq 600); do
    [[ $(cat "$work/out") == "$answer"$'\r\n'?* || -e $work/status ]] && break
    sleep 0.1
done
[[ $(cat "$work/out") == "$answer"* ]] || fail "the program did not answer the example"
[[ -e $work/status ]] && fail "the starter ended without waiting for a key"
sleep 2
[[ -e $work/status ]] && fail "the starter ended without waiting for a key"

printf 'x\r\n' >&3
exec 3>&-
for _ in $(seq 300); do
    [[ -e $work/status ]] && break
    sleep 0.1
done
[[ -e $work/status ]] || fail "the starter did not end after a key"
[[ $(cat "$work/status") == 0 ]] || fail "the starter ended with status $(cat "$work/status")"
echo "the starter ran the example, showed the answer and waited for a key"
