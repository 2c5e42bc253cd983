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

check() {  # check <screen> <expected 0|1>
  tavrel_xvfb "$1" 170 230 "$tavrel_work" || return 1
  tavrel_restart_wineserver
  timeout 120 wine "$probe" >"$tavrel_work/out" 2>"$tavrel_work/err" </dev/null
  local got
  got=$(sed -n 's/^car unit monitor: \([01]\).*/\1/p' "$tavrel_work/out")
  echo "screen $1: $(tr '\n' ' ' <"$tavrel_work/out")"
  if [ "$got" != "$2" ]; then
    fail "screen $1 gave car unit monitor '$got', expected $2"
  fi
}

tavrel_xvfb 800x480 170 230 "$tavrel_work" || die "no Xvfb"
tavrel_make_prefix "$tavrel_work/wineboot.log" || die "no Wine prefix"
check 800x480 1 || fail "no Xvfb of 800x480"
check 1280x1024 0 || fail "no Xvfb of 1280x1024"
check 720x480 1 || fail "no Xvfb of 720x480"
tavrel_verdict "car monitor"
