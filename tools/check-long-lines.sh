#!/usr/bin/env bash
# Names every line of prose longer than 120 characters in the Markdown files
# given (by default the README, HACKING, CHANGELOG.md and docs/*.md), and
# exits 1 if there is one. Fenced code blocks and table rows may be longer.
set -euo pipefail
if ((!$#)); then
    cd "$(dirname "$0")/.."
    shopt -s nullglob
    set -- README.md HACKING.md CHANGELOG.md docs/*.md
fi
# Characters, not bytes, where the awk can tell them apart.
LC_ALL=C.UTF-8 awk '
    FNR == 1 { fenced = 0 }
    /^ *(```|~~~)/ { fenced = !fenced; next }
    !fenced && !/^ *\|/ && length($0) > 120 { print FILENAME ":" FNR ": " length($0) " characters"; long = 1 }
    END { exit long }' "$@"
