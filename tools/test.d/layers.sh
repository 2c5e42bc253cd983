#!/usr/bin/env bash
# Part of test.sh: the folders' layers as doc/architecture.md states them, held against the
# code. The page's table under "## Layers" names every folder (lowest first) with what it may
# include and what it must not; each row must name every other folder on one side or the
# other, may include only folders listed above it, and every quoted #include of every C++ file
# must point where its folder may. The tests of any folder may also take the simulated car
# unit (tools/carunit-sim/), which is what the loopback tests connect to. TAVREL_MODULES in
# CMakeLists.txt lists the modules in the table's order.
set -u
cd "$(dirname "$0")/../.."
exec python3 - doc/architecture.md <<'EOF_PY'
import re
import subprocess
import sys

page = open(sys.argv[1], encoding="utf-8").read()
section = re.search(r"^## Layers\n(.*?)(?=^## |\Z)", page, flags=re.M | re.S)
if not section:
    sys.exit(f"FAILED: {sys.argv[1]} has no section '## Layers'")
table = re.search(r"^\|[^\n]*may include[^\n]*\n(?:\|[^\n]*\n)*", section.group(1), flags=re.M)
rows = [line for line in (table.group(0) if table else "").splitlines() if re.match(r"\|\s*`[a-z-]+/`", line)]
order = []
cells = {}
for line in rows:
    parts = [p.strip() for p in line.strip().strip("|").split("|")]
    if len(parts) != 4:
        sys.exit(f"FAILED: a layer row needs four cells (folder, job, may include, must not): {line}")
    folder = parts[0].strip("`/")
    order.append(folder)
    cells[folder] = (parts[2], parts[3])

failures = []
def names(cell, folder, word):
    """The folders a cell names: 'every folder above'/'below' or folders in backticks."""
    at = order.index(folder)
    if cell == f"every folder {word}":
        return set(order[:at]) if word == "above" else set(order[at + 1:])
    if cell in ("nothing", "none"):
        return set()
    listed = set(re.findall(r"`([a-z-]+)/`", cell))
    for name in listed - set(order):
        failures.append(f"{folder}/: '{name}/' is no folder of the table")
    return listed

may = {}
for folder in order:
    allowed = names(cells[folder][0], folder, "above")
    banned = names(cells[folder][1], folder, "below")
    may[folder] = allowed
    others = set(order) - {folder}
    if allowed & banned:
        failures.append(f"{folder}/ both may and must not include {sorted(allowed & banned)}")
    if others - allowed - banned:
        failures.append(f"{folder}/ says nothing of {sorted(others - allowed - banned)}")
    above = set(order[: order.index(folder)])
    if allowed - above:
        failures.append(f"{folder}/ may include {sorted(allowed - above)}, which come after it in the table: not a layering")

files = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], capture_output=True, text=True,
                       check=True).stdout.split()
if len(files) < 100 or len(order) < 10:
    failures.append(f"found only {len(files)} files and {len(order)} layers: the scan is broken")
for path in files:
    folder = path.split("/", 1)[0]
    if folder not in may:
        failures.append(f"{path}: its folder {folder}/ is not in the table")
        continue
    is_test = re.search(r"_test\.cpp$", path) or "/testing/" in path
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        m = re.match(r'\s*#\s*include\s+"([^"/]+)/', line)
        if not m or m.group(1) == folder or m.group(1) in may[folder]:
            continue
        if is_test and line.split('"')[1].startswith("tools/carunit-sim/"):
            continue
        failures.append(f"{path}:{number}: {folder}/ must not include {line.split(chr(34))[1]}")

# The modules' list names the layers in the table's order (app/ before linux/, which the
# native build appends).
cmake = open("CMakeLists.txt").read()
m = re.search(r"^set\(TAVREL_MODULES ([a-z ]+)\)", cmake, flags=re.M)
modules = (m.group(1).split() if m else []) + re.findall(r"list\(APPEND TAVREL_MODULES ([a-z]+)\)", cmake)
if modules != [f for f in order if f in modules] or set(modules) != set(order) - {"res", "tools"}:
    failures.append(f"TAVREL_MODULES in CMakeLists.txt ({' '.join(modules)}) is not the table's order "
                    f"({' '.join(f for f in order if f not in ('res', 'tools'))})")

for f in failures:
    print("FAILED:", f)
print("layers:", "all checks passed" if not failures else f"{len(failures)} checks failed")
sys.exit(1 if failures else 0)
EOF_PY
