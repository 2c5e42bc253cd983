#!/usr/bin/env bash
# Part of test.sh: the user guide of the release package describes every key of the default
# settings file, in both languages, with the value that file gives it; and the support log's
# key, which that file leaves out.
set -u
cd "$(dirname "$0")/../.."
exec python3 - res/default_settings.txt doc/README-ja-en.txt <<'EOF'
import re
import sys

ini_path, guide_path = sys.argv[1], sys.argv[2]
ini = open(ini_path, "rb").read().decode("cp932")
guide = open(guide_path, encoding="utf-8").read()
japanese, english = re.split(r"^ENGLISH\n=+\n", guide, maxsplit=1, flags=re.M)

# key -> value in the default file; None where the line is a comment there.
keys = {}
for line in ini.splitlines():
    m = re.match(r"^(;?)([a-z_0-9]+)=\s*(\S*)", line)
    if m:
        keys[m.group(2)] = None if m.group(1) else m.group(3)
keys["diag_log"] = None
keys["bt_authenticate"] = None
if len(keys) < 12:
    sys.exit(f"{ini_path}: found only {sorted(keys)}")

def entry(text, key):
    """The guide's entry for key: its line in a key list and the indented lines after it."""
    m = re.search(rf"^  {key} +\S.*\n(?:  {{3,}}\S.*\n)*", text, flags=re.M)
    return m.group(0) if m else None

failures = []
for half, label in ((japanese, "既定のファイル: "), (english, "default file: ")):
    for key, value in keys.items():
        text = entry(half, key)
        if text is None:
            failures.append(f"no entry for {key} in the part that says '{label.strip()}'")
        elif value is not None and label + value not in text:
            failures.append(f"the entry for {key} does not give '{label}{value}'")
for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
EOF
