#!/usr/bin/env bash
# Closing the window while the host thread waits on a hung hands-free service: the host thread
# looks at its flag every second of that wait too, so it ends by itself well before the
# dialog's 5-second limit and forced end. A stand-in "BthHFSrv" that never finishes stopping is
# installed in a fresh prefix.
#
# usage: close_during_handsfree_test.sh <tavrel.exe> <winprobe.exe> <stuck-service.exe>
set -u
tavrel=$1
probe=$2
service=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"
tavrel_fresh_wine
export LC_ALL=C.UTF-8

tavrel_xvfb 1024x768 170 230 "$fresh_work" || exit 1
tavrel_make_prefix "$fresh_work/wineboot.log" || exit 1

for exe in tavrel.exe explorer.exe; do tavrel_wine_setting "AppDefaults\\$exe\\X11 Driver" Managed N; done
tavrel_wine_setting 'AppDefaults\tavrel.exe' Version win10

ini_dir="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Tavrel"
mkdir -p "$ini_dir"
printf '[config]\r\nauto_power_off=0\r\n' >"$ini_dir/tavrel_config.ini"

timeout -k 5 60 wine "$service" install >"$fresh_work/install.out" 2>&1 </dev/null
grep -q '^running' "$fresh_work/install.out" || { echo "FAILED: stand-in service not running"; cat "$fresh_work/install.out"; exit 1; }

tavrel_probe_helpers

timeout -k 5 300 wine "$tavrel" --link-tcp "$(tavrel_free_port)" >"$fresh_work/tavrel.out" 2>&1 </dev/null &
tavrel_pid=$!

# The first wait period ends after one second with a restart of the service, whose stop never
# completes: the link line then shows the stopping text while the host thread polls. Wine's
# service manager now and then lets the stand-in go all the same, and the restart completes;
# the next period's restart then asks it to stop again.
stuck=0
for attempt in 1 2 3; do
  if ! probe wait-window 60 wait-text linkLine 'ヘッドセットサービスを停止中...' 60 sleep 1500 text linkLine >/dev/null; then
    echo "FAILED: the hands-free restart never started"
    cat "$fresh_work/probe.out" "$fresh_work/probe.err"
    exit 1
  fi
  if probe text linkLine | grep -qx 'ヘッドセットサービスを停止中...'; then
    stuck=1
    break
  fi
  echo "attempt $attempt: the stand-in service stopped after all; waiting for the next restart"
done
if [ $stuck = 0 ]; then
  echo "FAILED: the restart did not stay in its stop wait"
  cat "$fresh_work/probe.out" "$fresh_work/probe.err" "$fresh_work/tavrel.out"
  exit 1
fi

probe close answer yes 10 >/dev/null
start=$(date +%s%N)
while kill -0 $tavrel_pid 2>/dev/null; do
  if [ $(($(date +%s%N) - start)) -gt 20000000000 ]; then
    echo "FAILED: still running 20 s after Yes"
    kill $tavrel_pid 2>/dev/null
    exit 1
  fi
  sleep 0.1
done
ms=$((($(date +%s%N) - start) / 1000000))
echo "ended ${ms} ms after Yes, during the hands-free service wait"
# The host thread sees the cleared flag within a second; 5 s would mean it was ended by force.
[ $ms -lt 4500 ] || { echo "FAILED: took ${ms} ms (the host thread was ended by force)"; exit 1; }
echo "PASSED"
