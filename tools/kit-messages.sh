#!/usr/bin/env bash
# Writes OUT, the template of every text the kit says: those marked in
# kit/*.py (xgettext), and the table's own texts, each case's why and why its
# input is left open, which kit/dialogues.json holds and no code names.
#   tools/kit-messages.sh OUT.pot && msgmerge -U --backup=none kit/ro.po OUT.pot
set -euo pipefail
cd "$(dirname "$0")/.."
out=$1
code=$(mktemp) table=$(mktemp)
trap 'rm -f "$code" "$table"' EXIT
xgettext -L Python --from-code=UTF-8 -k_ -kN_ -kngettext:1,2 -kcount:2,3 --add-comments=TRANSLATORS: \
    --package-name=matrix-search-check -o "$code" kit/*.py
# xgettext leaves the charset for a translator to fill in: the sources are UTF-8.
sed -i "s/charset=CHARSET/charset=UTF-8/" "$code"
python3 - kit/dialogues.json >"$table" <<'PY'
import json, sys
print('msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\n"\n')
rows = json.load(open(sys.argv[1], encoding="utf-8"))
texts = dict.fromkeys(text for row in rows for text in (row["why"], row.get("left_open")) if text)
for text in texts:
    print("#. a text of kit/dialogues.json\nmsgid %s\nmsgstr \"\"\n" % json.dumps(text, ensure_ascii=False))
PY
msgcat --use-first -o "$out" "$code" "$table"
