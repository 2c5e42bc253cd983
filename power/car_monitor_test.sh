#!/usr/bin/env bash
# The power watch's monitor check through the real EnumDisplayMonitors: a car unit's screen
# (800 x 480) counts, a desktop screen (1280 x 1024) does not. Runs car-monitor-probe in a
# fresh Wine prefix on own Xvfb screens; no power action is involved.
# usage: car_monitor_test.sh <car-monitor-probe.exe>
set -u
probe=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"
tavrel_fresh_wine

status=0
check() {  # check <screen> <expected 0|1>
  tavrel_xvfb "$1" 170 230 "$fresh_work" || return 1
  tavrel_restart_wineserver
  timeout 120 wine "$probe" >"$fresh_work/out" 2>"$fresh_work/err" </dev/null
  local got
  got=$(sed -n 's/^car unit monitor: \([01]\).*/\1/p' "$fresh_work/out")
  echo "screen $1: $(tr '\n' ' ' <"$fresh_work/out")"
  if [ "$got" != "$2" ]; then
    echo "FAILED: screen $1 gave car unit monitor '$got', expected $2" >&2
    status=1
  fi
}

tavrel_xvfb 800x480 170 230 "$fresh_work" || exit 1
tavrel_make_prefix "$fresh_work/wineboot.log" || exit 1
check 800x480 1
check 1280x1024 0
check 720x480 1
[ $status -eq 0 ] && echo "car monitor test passed"
exit $status
