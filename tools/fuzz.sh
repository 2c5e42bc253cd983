#!/usr/bin/env bash
# Builds the libFuzzer targets (the `fuzz` preset) and runs each of them, one after another.
#   tools/fuzz.sh [seconds-per-target] [Name...]     run each target that long (default 60 s)
#   tools/fuzz.sh --runs N [Name...]                 run each target for N executions
# Names are the targets without _fuzz (ReceivePath, HandshakeReply, SettingsText, KeyChordCode); none means
# all. Each target starts from its seed corpus in the repository (<folder>/corpus/<Name>) and
# from what earlier runs found (kept under the build dir, never in the repository). A fault
# stops the run: the input that shows it is saved under <build>/fuzz-artifacts/ and the
# script fails. TAVREL_FUZZ_DIR chooses the build dir (default build/fuzz).
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
build=${TAVREL_FUZZ_DIR:-build/fuzz}
limit=(-max_total_time=60)
if [ "${1:-}" = --runs ]; then
  limit=(-runs="$2")
  shift 2
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  limit=(-max_total_time="$1")
  shift
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset fuzz -B "$build" >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
fi
cmake --build "$build" -j2 --target fuzz >"$build/fuzz-build.log" 2>&1 || { tail -40 "$build/fuzz-build.log"; exit 1; }

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in */*_fuzz.cpp; do names+=("$(basename "$f" _fuzz.cpp)"); done
fi
mkdir -p "$build/fuzz-artifacts"
status=0
for name in "${names[@]}"; do
  source=$(ls */"${name}_fuzz.cpp" 2>/dev/null | head -1)
  [ -n "$source" ] || { echo "$name: no such fuzz target" >&2; status=1; continue; }
  seeds="$root/$(dirname "$source")/corpus/$name"
  found="$build/fuzz-corpus/$name"
  log="$build/fuzz-$name.log"
  mkdir -p "$found"
  # -timeout: one input taking seconds is a hang; -rss_limit_mb: growth is a fault too.
  "$build/fuzz/${name}_fuzz" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/${name}-" "$found" "$seeds" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  seconds=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
  if [ $rc -eq 0 ]; then
    echo "$name: ${runs:-?} executions in ${seconds:-?} s, no fault ($(ls "$found" | wc -l) inputs in its corpus)"
  else
    echo "$name: FAULT after ${runs:-?} executions; see $log"
    grep -E 'ERROR|SUMMARY|^[a-z ]+: |Test unit written' "$log" | head -10
    status=1
  fi
done
exit $status
