#!/usr/bin/env bash
# Builds both presets and runs every test: native under AddressSanitizer and
# UndefinedBehaviorSanitizer, Windows under Wine (on Xvfb when there is no display).
# On a fresh Debian 12 machine, run as root, it first installs what is missing.
set -u
cd "$(dirname "$0")"
root=$(pwd)
. tools/env.sh
tavrel_install_packages || exit 1
tavrel_install_arm64_packages || exit 1
tavrel_prepare_locale
tavrel_start_display || exit 1
tavrel_start_wine || exit 1

status=0
summary=()
run() {  # run <label> <command...>
  echo "== $1"
  shift
  if "$@"; then summary+=("ok      $*"); else summary+=("FAILED: $*"); status=1; fi
}

run "native: configure" cmake --preset native
run "native: build" cmake --build --preset native
run "native: tests" ctest --preset native
run "benchmarks: configure" cmake --preset bench
run "benchmarks: build (they measure; they are not run here)" cmake --build --preset bench --target benchmarks
run "windows: configure" cmake --preset windows
run "windows: build" cmake --build --preset windows
run "windows: only Windows DLLs imported" tools/check-imports.sh build/windows
run "windows: tests under Wine" ctest --preset windows
for extra in tools/test.d/*.sh; do
  [ -e "$extra" ] || continue
  run "$(basename "$extra" .sh)" bash "$extra"
done

echo
echo "== summary"
printf '%s\n' "${summary[@]}"
[ $status -eq 0 ] && echo "ALL TESTS PASSED" || echo "SOME TESTS FAILED"
exit $status
