#!/usr/bin/env bash
# tavreld for arm64 car PCs (Raspberry Pi 4 and 5 class): the checks of linux.sh on the
# cross-built program and package, with its unit tests under qemu-aarch64-static.
exec bash "$(dirname "$0")/linux.sh" linux-arm64
