#!/usr/bin/env bash
# Part of test.sh: every libFuzzer target for a bounded time (20 s each, about a minute in
# all). Long runs: tools/fuzz.sh (see doc/testing.md).
exec "$(dirname "$0")/../fuzz.sh" "${TAVREL_FUZZ_SECONDS:-20}"
