#!/usr/bin/env bash
# matrix-search side by side with bench/reference.c, the same dialogue in C
# stdio, both built as the release preset builds the program (hardened,
# static-pie):
#   - instructions for a whole 10 x 10 dialogue read from a file (callgrind,
#     repeatable), with a dynamically linked matrix-search for comparison;
#   - wall time, median of 5 alternating runs, on 100 MB of blanks before a
#     small dialogue and on a dialogue holding one number of 100 MB of digits,
#     with `cat` of the same file as the floor;
#   - peak resident memory (/usr/bin/time -v of the program itself) on the
#     10 x 10 dialogue and on 1 GB versions of both large inputs.
# Prints one table; exits 1 when matrix-search misses a target.
set -euo pipefail
cd "$(dirname "$0")/.."

max_instruction_ratio=1.30
max_time_ratio=1.00
max_rss_kib=1536

for tool in valgrind /usr/bin/time cc; do
    command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install valgrind time gcc)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "building..." >&2
# The release preset's program, and the C reference compiled and linked the
# same way (hardened, static-pie where it links).
cmake --preset release -B build/bench -DMATRIX_SEARCH_BENCHMARK=ON >/dev/null
cmake --build build/bench --target matrix-search matrix-search-reference >/dev/null
cmake -S . -B build/bench-dynamic -DCMAKE_BUILD_TYPE=Release -DMATRIX_SEARCH_STATIC=OFF >/dev/null
cmake --build build/bench-dynamic --target matrix-search >/dev/null
program=build/bench/matrix-search
dynamic=build/bench-dynamic/matrix-search
reference=build/bench/matrix-search-reference

# Inputs: blanks then "1 1 5 5", or "1 1", one number of that many digits, "5".
blanks() { head -c "$1" /dev/zero | tr '\0' ' '; echo "1 1 5 5"; }
number() { echo "1 1"; head -c "$1" /dev/zero | tr '\0' '7'; printf '\n5\n'; }
{ echo "10 10"; seq 1 100 | paste -sd' '; echo 57; } >"$work/dialogue"
echo "making inputs..." >&2
blanks 100000000 >"$work/blanks-100M"
number 100000000 >"$work/number-100M"
blanks 1000000000 >"$work/blanks-1G"
number 1000000000 >"$work/number-1G"

for input in dialogue blanks-100M; do
    if ! cmp -s <("$program" <"$work/$input") <("$reference" <"$work/$input"); then
        echo "matrix-search and the C reference answer $input differently" >&2
        exit 1
    fi
done

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" <"$work/dialogue" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

peak_rss_kib() {
    /usr/bin/time -v "$1" <"$2" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
}

microseconds() {
    local start end
    start=$(date +%s%N)
    "$1" <"$2" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

# Median wall time in microseconds of each command, 5 runs taken in turn.
declare -A median
time_in_turn() {
    local input=$1 name
    shift
    declare -A runs
    for _ in 1 2 3 4 5; do
        for name in "$@"; do
            runs[$name]+="$(microseconds "$name" "$input") "
        done
    done
    for name in "$@"; do
        # shellcheck disable=SC2086
        median[$name]=$(printf '%s\n' ${runs[$name]} | sort -n | sed -n 3p)
    done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
over() { awk -v r="$1" -v max="$2" 'BEGIN { exit !(r > max) }'; }
fmt_s() { awk -v us="$1" 'BEGIN { printf "%.3f s", us / 1e6 }'; }

missed=0
row() {  # measure, matrix-search, reference, ratio, target, verdict
    printf '%-36s %14s %14s %7s %10s  %s\n' "$@"
}
# Sets `verdict` for a ratio or value against its limit; not in a subshell,
# so that a miss reaches the exit status.
judge() {
    verdict=ok
    if over "$1" "$2"; then
        missed=1
        verdict=MISSED
    fi
}

echo "measuring..." >&2
row "measure" "matrix-search" "C reference" "ratio" "target" ""
program_count=$(instructions "$program")
reference_count=$(instructions "$reference")
r=$(ratio "$program_count" "$reference_count")
judge "$r" "$max_instruction_ratio"
row "10 x 10 dialogue, instructions" "$program_count" "$reference_count" "$r" "<= $max_instruction_ratio" "$verdict"
row "  the same, linked dynamically" "$(instructions "$dynamic")" "" "" "" ""

for input in blanks-100M number-100M; do
    time_in_turn "$work/$input" "$program" "$reference" cat
    r=$(ratio "${median[$program]}" "${median[$reference]}")
    judge "$r" "$max_time_ratio"
    row "$input, wall (median of 5)" "$(fmt_s "${median[$program]}")" "$(fmt_s "${median[$reference]}")" "$r" \
        "<= $max_time_ratio" "$verdict"
    row "  cat of the same file (the floor)" "$(fmt_s "${median[cat]}")" "" "" "" ""
done

for input in dialogue blanks-1G number-1G; do
    rss=$(peak_rss_kib "$program" "$work/$input")
    judge "$rss" "$max_rss_kib"
    row "$input, peak RSS" "$rss KiB" "$(peak_rss_kib "$reference" "$work/$input") KiB" "" "<= $max_rss_kib KiB" \
        "$verdict"
done

exit "$missed"
