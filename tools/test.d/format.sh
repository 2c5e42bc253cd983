#!/usr/bin/env bash
# Part of test.sh: every C++ file is as .clang-format lays it out. `clang-format -i FILE` fixes one.
set -u
cd "$(dirname "$0")/../.."
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
