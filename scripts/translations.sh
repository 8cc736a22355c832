#!/bin/bash
# Refreshes the German catalogue from the sources: new texts arrive
# unfinished, texts no longer in the code are dropped, translations stay.
# Texts that pass through tr() without being user texts are removed again:
# the temporary download file name and the brand keys whose texts only the
# brand catalogues hold. The translator's log check stays: its German line
# shows that the German catalogue is the one loaded.
set -euo pipefail
cd "$(dirname "$0")/.."
ts=app/resources/translations/sync_de.ts
find app -path app/resources -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.ui' \) -print | sort > /tmp/translations.$$.lst
trap 'rm -f /tmp/translations.$$.lst' EXIT
lupdate -silent -locations none -no-obsolete -I app @/tmp/translations.$$.lst -ts "$ts"
python3 - "$ts" <<'PY'
import re, sys
import xml.etree.ElementTree as ET
not_user_texts = {
    ("FilesafeRI", "%1/~$$%2_XXXXXX.${APP_NAME_INTERNAL}"),
}
path = sys.argv[1]
tree = ET.parse(path)
root = tree.getroot()
for context in list(root.findall("context")):
    name = context.find("name").text
    for message in list(context.findall("message")):
        source = message.find("source").text or ""
        if (name, source) in not_user_texts or (name == "VeltoTwoFactorView" and re.fullmatch(r"LABEL_2FA_\w+", source)):
            context.remove(message)
    if not context.findall("message"):
        root.remove(context)
tree.write(path, encoding="utf-8", xml_declaration=True)
PY
lconvert -locations none -i "$ts" -o "$ts"
lrelease "$ts" -qm /dev/null
