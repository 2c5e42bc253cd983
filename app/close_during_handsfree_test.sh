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
tavrel_window_test 1024x768 tavrel.exe explorer.exe

tavrel_ini '[config]' auto_power_off=0

timeout -k 5 60 wine "$service" install >"$tavrel_work/install.out" 2>&1 </dev/null
grep -q '^running' "$tavrel_work/install.out" || { cat "$tavrel_work/install.out"; die "stand-in service not running"; }

timeout -k 5 300 wine "$tavrel" --link-tcp "$(tavrel_free_port)" >"$tavrel_work/tavrel.out" 2>&1 </dev/null &
tavrel_pid=$!

# The first wait period ends after one second with a restart of the service, whose stop never
# completes: the link line then shows the stopping text while the host thread polls. Wine's
# service manager now and then lets the stand-in go all the same, and the restart completes;
# the next period's restart then asks it to stop again.
stuck=0
for attempt in 1 2 3; do
  if ! probe wait-window 60 wait-text linkLine 'ヘッドセットサービスを停止中...' 60 sleep 1500 text linkLine >/dev/null; then
    cat "$tavrel_work/probe.out" "$tavrel_work/probe.err"
    die "the hands-free restart never started"
  fi
  if probe text linkLine | grep -qx 'ヘッドセットサービスを停止中...'; then
    stuck=1
    break
  fi
  echo "attempt $attempt: the stand-in service stopped after all; waiting for the next restart"
done
if [ $stuck = 0 ]; then
  cat "$tavrel_work/probe.out" "$tavrel_work/probe.err" "$tavrel_work/tavrel.out"
  die "the restart did not stay in its stop wait"
fi

probe close answer yes 10 >/dev/null
start=$(date +%s%N)
while kill -0 $tavrel_pid 2>/dev/null; do
  if [ $(($(date +%s%N) - start)) -gt 20000000000 ]; then
    kill $tavrel_pid 2>/dev/null
    die "still running 20 s after Yes"
  fi
  sleep 0.1
done
ms=$((($(date +%s%N) - start) / 1000000))
echo "ended ${ms} ms after Yes, during the hands-free service wait"
# The host thread sees the cleared flag within a second; 5 s would mean it was ended by force.
[ $ms -lt 4500 ] || fail "took ${ms} ms (the host thread was ended by force)"
tavrel_verdict "close during the hands-free wait"
