#!/usr/bin/env bash
# The power watch's monitor check through the real EnumDisplayMonitors: a car unit's screen
# (800 x 480) counts, a desktop screen (1280 x 1024) does not. Runs car-monitor-probe in a
# fresh Wine prefix on own Xvfb screens; no power action is involved.
# usage: car_monitor_test.sh <car-monitor-probe.exe>
set -u
probe=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../app/testing/wine_fresh_prefix.sh"

status=0
check() {  # check <screen> <expected 0|1>
  start_screen "$1" || return 1
  restart_wine
  timeout 120 wine "$probe" >"$fresh_work/out" 2>"$fresh_work/err" </dev/null
  local got
  got=$(sed -n 's/^car unit monitor: \([01]\).*/\1/p' "$fresh_work/out")
  echo "screen $1: $(tr '\n' ' ' <"$fresh_work/out")"
  if [ "$got" != "$2" ]; then
    echo "FAILED: screen $1 gave car unit monitor '$got', expected $2" >&2
    status=1
  fi
}

start_screen 800x480 || exit 1
make_prefix || exit 1
check 800x480 1
check 1280x1024 0
check 720x480 1
[ $status -eq 0 ] && echo "car monitor test passed"
exit $status
