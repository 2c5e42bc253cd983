#!/usr/bin/env bash
# Part of test.sh: the user guide of the release package describes every key of the default
# settings file, in both languages, with the value that file gives it, and the support log's
# key, which that file leaves out; it quotes, in both languages, every Japanese text the
# program can show (status lines, messages), as the sources and the text table define them,
# and in its English half the English form of each (res/texts.def); and it names the version
# of res/version.h.
set -u
cd "$(dirname "$0")/../.."
exec python3 - res/default_settings.txt doc/README-ja-en.txt <<'EOF'
import re
import subprocess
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
keys["nmea_tcp_port"] = None
keys["nmea_udp_port"] = None
keys["language"] = None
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
# The program's Japanese texts: every string literal with Japanese in it in the program's own
# sources (not tests, test helpers or tools), and the status lines' first texts in the dialog
# resource. An escaped line break splits a text into lines; blanks match any blanks, a printf
# field any word (the guide writes n, s, [名前] and the like).
JAPANESE = re.compile(r"[\u3000-\u30ff\u4e00-\u9fff\uff00-\uffef]")

def literals(code):
    """The string literals of C++ code, comments skipped; a literal that only sizes a buffer
    (sizeof("...")) is no text the program shows."""
    out, i = [], 0
    while i < len(code):
        c = code[i]
        if code.startswith("//", i):
            end = code.find("\n", i)
            i = len(code) if end < 0 else end
        elif code.startswith("/*", i):
            end = code.find("*/", i + 2)
            i = len(code) if end < 0 else end + 2
        elif c == '"' and i > 0 and code[i - 1] == "R":  # R"delimiter(...)delimiter"
            open_end = code.find("(", i)
            close = ")" + code[i + 1:open_end] + '"'
            end = code.find(close, open_end)
            end = len(code) if end < 0 else end
            out.append(code[open_end + 1:end])
            i = end + len(close)
        elif c in "\"'":
            j = i + 1
            while j < len(code) and code[j] != c:
                j += 2 if code[j] == "\\" else 1
            if c == '"' and not re.search(r"sizeof\(\s*$", code[max(0, i - 12):i]):
                out.append(code[i + 1:j])
            i = j + 1
        else:
            i += 1
    return out

def status_texts():
    files = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], capture_output=True, text=True, check=True).stdout.split()
    texts = []
    for path in files:
        # tavrel.exe's texts: tavreld's own (linux/, _posix and _linux files) are in its guide.
        if (path.startswith(("tools/", "linux/")) or "/testing/" in path or
                re.search(r"_(test|fuzz|bench)\.cpp$|_(posix|linux)\.cpp$", path)):
            continue
        for literal in literals(open(path, encoding="utf-8").read()):
            if JAPANESE.search(literal):
                texts.append((path, literal))
    for line in open("res/window.rc", encoding="utf-8"):
        m = re.match(r'\s*LTEXT\s+"([^"]*)",\s*IDC_(?!ABOUT)\w+_LINE\b', line)
        if m:
            texts.append(("res/window.rc", m.group(1)))
    return texts

def table_texts():
    """(name, Japanese, English) of the text table; tavreld's own lines are in its guide."""
    rows = []
    for line in open("res/texts.def", encoding="utf-8"):
        m = re.match(r'TAVREL_TEXT\((\w+), \d+, "((?:[^"\\]|\\.)*)", "((?:[^"\\]|\\.)*)"\)$', line)
        if m and not m.group(1).startswith("Daemon"):
            rows.append(m.groups())
    return rows

def window_english_lines():
    """The status lines' first texts in the English block of the dialog resource."""
    rc = open("res/window.rc", encoding="utf-8").read()
    english = rc[rc.index("LANGUAGE LANG_ENGLISH"):]
    return re.findall(r'\s*LTEXT\s+"([^"]+)",\s*IDC_(?!ABOUT)\w+_LINE\b', english)

def pattern(piece):
    out = []
    for token in re.findall(r"%[-+ 0#]*[0-9]*(?:\.[0-9]+)?(?:l|ll|z)?[diuxXsfc]|%%|[ \t]+|\\t|.", piece):
        if token == "%%":
            out.append("%")
        elif token.startswith("%") and len(token) > 1:
            out.append(r"\S+?")
        elif token.strip() == "" or token == "\\t":
            out.append(r"\s+")
        else:
            out.append(re.escape(token))
    # Runs of blanks and tabs become one
    return re.sub(r"(?:\\s\+)+", r"\\s+", "".join(out))

texts = status_texts()
rows = table_texts()
texts += [("res/texts.def", japanese_text) for _, japanese_text, _ in rows]
if len(texts) < 20:
    failures.append(f"found only {len(texts)} Japanese texts in the sources: the scan is broken")
for path, literal in texts:
    for piece in re.split(r"\\r\\n|\\n", literal):
        piece = re.sub(r"^(?:\\t|\s)+|(?:\\t|\s)+$", "", piece)
        if not JAPANESE.search(piece):
            continue
        regex = re.compile(pattern(piece))
        for half, label in ((japanese, "Japanese"), (english, "English")):
            if not regex.search(half):
                failures.append(f"the {label} guide does not quote the text [{piece}] of {path}")

# The English half quotes each text's English form, where the Japanese one has Japanese in
# it (line by line), exactly as the program shows it.
def pieces(literal):
    return [re.sub(r"^(?:\\t|\s)+|(?:\\t|\s)+$", "", p) for p in re.split(r"\\r\\n|\\n", literal)]

english_texts = [(name, en) for name, _, en in rows] + [("res/window.rc", t) for t in window_english_lines()]
for name, ja, en in rows:
    for ja_piece, en_piece in zip(pieces(ja), pieces(en)):
        if JAPANESE.search(ja_piece) and en_piece and not re.compile(pattern(en_piece)).search(english):
            failures.append(f"the English guide does not quote the English text [{en_piece}] of {name}")
for text in window_english_lines():
    for piece in pieces(text):
        if piece and not re.compile(pattern(piece)).search(english):
            failures.append(f"the English guide does not quote the English text [{piece}] of res/window.rc")

# The version the guide is for.
version = ".".join(re.findall(r"^#define TAVREL_VERSION_(?:MAJOR|MINOR|PATCH|BUILD) (\d+)$",
                              open("res/version.h").read(), flags=re.M))
for half, label in ((japanese, "Japanese"), (english, "English")):
    if not re.search(rf"Tavrel {re.escape(version)}(?!\.?\d)", half):
        failures.append(f"the {label} guide does not name the version {version}")

for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
EOF
