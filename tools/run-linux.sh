#!/usr/bin/env bash
# ./run.sh --linux: tavreld's main job here. tavreld (the linux preset's release build) serves
# carunit-sim's endless demo drive over loopback TCP (--link-tcp), writes NMEA to a pty whose
# other end gpsd reads, and reports its status through a notify socket of this script as
# systemd would take it. Prints the status and gpsd's position as they change; stops on Ctrl+C
# or after --seconds N, with SIGTERM to tavreld. Everything it keeps is under build/run-linux/.
set -u
seconds=${1:-0}
cd "$(dirname "$0")/.."
root=$(pwd)
. tools/env.sh
run_dir=${TAVREL_RUN_DIR:-$root/build/run-linux}
py=/usr/bin/python3

tavrel_install_packages || exit 1
mkdir -p "$run_dir"
echo "== building tavreld (linux preset) and carunit-sim (native preset)"
{ [ -f build/linux/CMakeCache.txt ] || cmake --preset linux >/dev/null; } &&
  cmake --build --preset linux >"$run_dir/build-linux.log" 2>&1 ||
  { tail -n 30 "$run_dir/build-linux.log"; echo "the linux build failed" >&2; exit 1; }
{ [ -f build/native/CMakeCache.txt ] || cmake --preset native >/dev/null; } &&
  cmake --build build/native -j2 --target carunit-sim >"$run_dir/build-native.log" 2>&1 ||
  { tail -n 30 "$run_dir/build-native.log"; echo "the native build failed" >&2; exit 1; }

daemon_pid=
stopping=0
cleanup() {
  trap '' INT TERM
  [ -n "$daemon_pid" ] && kill -9 "$daemon_pid" 2>/dev/null
  tavrel_cleanup
}
trap cleanup EXIT
trap 'stopping=1' INT TERM
say() { printf '%s %s\n' "$(date +%H:%M:%S)" "$*"; }

export XDG_CONFIG_HOME=$run_dir/config
mkdir -p "$XDG_CONFIG_HOME/tavrel"
rm -f "$run_dir/nmea" "$run_dir/tty" "$run_dir/notify.sock" "$run_dir/notify.log" "$run_dir/gpsd.json"
socat PTY,raw,echo=0,link="$run_dir/nmea" PTY,raw,echo=0,link="$run_dir/tty" 2>"$run_dir/socat.log" </dev/null &
tavrel_pids+=($!)
tavrel_wait 100 test -e "$run_dir/tty" || { echo "socat made no pty pair" >&2; exit 1; }
printf '[config]\nnmea_send_comm1=%s\nposition_renew_interval=5\ndegree_renew_interval=5\ndiag_log=1\n' \
  "$run_dir/nmea" >"$XDG_CONFIG_HOME/tavrel/tavrel_config.ini"
tavrel_start_gpsd "$run_dir/tty" "$run_dir/gpsd.json" "$run_dir" || exit 1
"$py" linux/testing/notify_socket.py "$run_dir/notify.sock" "$run_dir/notify.log" </dev/null &
tavrel_pids+=($!)
tavrel_wait 100 test -S "$run_dir/notify.sock" || exit 1

port=$(tavrel_free_port)
say "tavreld --link-tcp $port (settings $XDG_CONFIG_HOME/tavrel/tavrel_config.ini)"
NOTIFY_SOCKET=$run_dir/notify.sock build/linux/tavreld --link-tcp "$port" >"$run_dir/tavreld.out" \
  2>"$run_dir/tavreld.err" </dev/null &
daemon_pid=$!
tavrel_wait 100 grep -qx READY=1 "$run_dir/notify.log" || { echo "tavreld is not ready" >&2; exit 1; }
say "READY=1"
build/native/tools/carunit-sim/carunit-sim --connect "127.0.0.1:$port" --scenario demo --seconds 0 \
  >"$run_dir/carunit-sim.log" 2>&1 </dev/null &
tavrel_pids+=($!)

last_status= last_fix= started=$(date +%s)
while [ $stopping = 0 ]; do
  status=$(grep '^STATUS=' "$run_dir/notify.log" | tail -1)
  [ "$status" != "$last_status" ] && say "${status//$'\t'/ }" && last_status=$status
  fix=$(grep '"class":"TPV"' "$run_dir/gpsd.json" 2>/dev/null | tail -1 |
    "$py" -c 'import json,sys
l=sys.stdin.read().strip()
if l:
    t=json.loads(l)
    print("gpsd: %.5f %.5f  %.1f km/h  course %.0f" % (t.get("lat",0), t.get("lon",0), t.get("speed",0)*3.6, t.get("track",0)))' 2>/dev/null)
  [ -n "$fix" ] && [ "$fix" != "$last_fix" ] && say "$fix" && last_fix=$fix
  [ "$seconds" -gt 0 ] && [ $(($(date +%s) - started)) -ge "$seconds" ] && break
  kill -0 "$daemon_pid" 2>/dev/null || { say "tavreld ended by itself"; break; }
  sleep 1
done
say "SIGTERM to tavreld"
kill -TERM "$daemon_pid" 2>/dev/null
tavrel_wait 100 eval '! kill -0 $daemon_pid 2>/dev/null'
wait "$daemon_pid"
say "tavreld exit code $?; logs in $run_dir"
daemon_pid=
