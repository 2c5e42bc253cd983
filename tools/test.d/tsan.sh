#!/usr/bin/env bash
# Part of test.sh: the threaded code under ThreadSanitizer (the `tsan` preset), natively: the
# tests labelled `threaded` (the modules marked THREADED in their CMakeLists.txt, and a short
# connect/drop soak). Any report fails the run. TAVREL_TSAN_DIR chooses the build dir (default
# build/tsan).
set -u
cd "$(dirname "$0")/../.."
build=${TAVREL_TSAN_DIR:-build/tsan}
mkdir -p "$build"
cmake --preset tsan -B "$build" >"$build/configure.log" 2>&1 || { tail -30 "$build/configure.log"; exit 1; }
cmake --build "$build" -j2 --target threaded_tests \
  >"$build/build.log" 2>&1 || { grep -E 'error|Error' -A5 "$build/build.log" | head -60; exit 1; }
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
ctest --test-dir "$build" -L threaded --output-on-failure
