#!/usr/bin/env bash
# Runs one Windows program under Wine for ctest. Wine's helper processes inherit and keep
# any pipe given as stdout, so the program's output goes through files and is printed after.
set -u
. "$(dirname "$0")/../tools/env.sh"
tavrel_wine_env
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
timeout -k 10 "${TAVREL_WINE_TIMEOUT:-280}" "${WINE:-wine}" "$@" >"$log/out" 2>"$log/err" </dev/null
rc=$?
cat "$log/out"
# Wine's own noise (fixme lines, the rundll32 warning) stays out of the report.
grep -v -E '^(wine: |[0-9a-f]{4}:(fixme|err|warn):|.*syswow64\\rundll32)' "$log/err" >&2 || true
exit $rc
