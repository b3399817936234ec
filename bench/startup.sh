#!/usr/bin/env bash
# Start-up cost of a whole 10 x 10 dialogue read from a file: instructions
# (callgrind, repeatable) and peak resident memory (/usr/bin/time), for the
# release build and, for comparison, the same program linked dynamically.
# Exits 1 when the release build misses its targets.
set -euo pipefail
cd "$(dirname "$0")/.."

max_instructions=380000
max_rss_kib=1536

for tool in valgrind /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install valgrind time)" >&2; exit 2; }
done

cmake --preset release >/dev/null
cmake --build --preset release --target matrix-search >/dev/null
cmake -S . -B build/bench-dynamic -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DMATRIX_SEARCH_STATIC=OFF >/dev/null
cmake --build build/bench-dynamic --target matrix-search >/dev/null

input=$(mktemp)
trap 'rm -f "$input"' EXIT
{ echo "10 10"; seq 1 100 | paste -sd' '; echo 57; } >"$input"

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" <"$input" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

peak_rss_kib() {
    /usr/bin/time -v "$1" <"$input" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
}

release=build/release/matrix-search
for binary in "$release" build/bench-dynamic/matrix-search; do
    count=$(instructions "$binary")
    rss=$(peak_rss_kib "$binary")
    printf '%-34s %10s instructions %6s KiB peak RSS\n' "$binary" "$count" "$rss"
    if [[ $binary == "$release" ]]; then
        release_count=$count
        release_rss=$rss
    fi
done

if ((release_count > max_instructions || release_rss > max_rss_kib)); then
    echo "release build over target: $release_count > $max_instructions instructions or" \
        "$release_rss > $max_rss_kib KiB" >&2
    exit 1
fi
echo "release build within target: at most $max_instructions instructions and $max_rss_kib KiB"
