#!/usr/bin/env bash
# Part of test.sh: every relative link of README.md and doc/*.md points at a file or folder
# that exists (an anchor after '#' is not checked, only the file before it).
set -u
cd "$(dirname "$0")/../.."
. tools/env.sh
pages=(README.md doc/*.md)
[ ${#pages[@]} -ge 7 ] || fail "found only ${pages[*]}: the scan is broken"
links=0
for page in "${pages[@]}"; do
  dir=$(dirname "$page")
  while IFS= read -r target; do
    target=${target%%#*}
    case "$target" in "" | *://* | mailto:*) continue ;; esac
    links=$((links + 1))
    [ -e "$dir/$target" ] || fail "$page links to $target, which does not exist"
  done < <(grep -o '\](\([^)]*\))' "$page" | sed 's/^](//;s/)$//;s/ .*//')
done
[ $links -ge 10 ] || fail "found only $links relative links: the scan is broken"
tavrel_verdict doc-links
