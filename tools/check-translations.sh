#!/usr/bin/env bash
# Fails when app/translations/velmora_en.ts is not complete for the sources as they stand: a text
# of the sources that the file lacks, an entry left unfinished or without its translation, or
# an entry whose text the sources no longer have. lupdate runs on a copy, as the build's
# app_lib_lupdate target runs it; the tracked file is never touched. Quick: no build needed.
set -euo pipefail
cd "$(dirname "$0")/.."
ts=app/translations/velmora_en.ts
lupdate=/usr/lib/qt6/bin/lupdate # Debian's qt6-l10n-tools; the lupdate on PATH may be Qt 5's
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$ts" "$work/velmora_en.ts"
# The same sources as app/CMakeLists.txt gives lupdate: the program and the libraries it shows
# texts of.
find app routines settings serial portlayer traffic plot terminal replies remote script transfer -name '*.cpp' -o -name '*.h' |
  grep -v '^app/translations/' | sort >"$work/sources.lst"
"$lupdate" -silent -locations none -source-language zh_CN "@$work/sources.lst" \
  -ts "$work/velmora_en.ts" >"$work/lupdate.log" 2>&1 || { cat "$work/lupdate.log"; exit 1; }
failed=0
report() { printf 'translations: %s\n' "$1"; failed=1; }
if ! cmp -s "$ts" "$work/velmora_en.ts"; then
  report "$ts differs from what lupdate makes of the sources (new or vanished texts):"
  diff -u "$ts" "$work/velmora_en.ts" | head -40 || true
fi
# Every entry finished and translated; none vanished or obsolete.
python3 - "$work/velmora_en.ts" <<'PY' || failed=1
import sys
import xml.etree.ElementTree as ET
bad = []
for context in ET.parse(sys.argv[1]).getroot().iter("context"):
    name = context.findtext("name")
    for message in context.iter("message"):
        source = message.findtext("source")
        translation = message.find("translation")
        kind = translation.get("type") if translation is not None else "missing"
        if translation is None or kind in ("unfinished", "vanished", "obsolete"):
            bad.append(f"{name}: {source!r} is {kind}")
        elif not (translation.text or "").strip():
            bad.append(f"{name}: {source!r} has no translation")
for line in bad:
    print("translations:", line)
sys.exit(1 if bad else 0)
PY
exit $failed
