#!/usr/bin/env bash
# tavreld's release build (the linux preset: optimised, no sanitizers). Its tests run with the
# native preset's, under the sanitizers.
set -eu
cd "$(dirname "$0")/../.."
cmake --preset linux >/dev/null
cmake --build --preset linux
test -x build/linux/tavreld
build/linux/tavreld --help >/dev/null
