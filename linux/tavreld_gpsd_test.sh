#!/usr/bin/env bash
# tavreld feeding a real gpsd as the guide sets it up: gpsd started with its own UDP source
# (udp://127.0.0.1:<port>, nmea_udp_port), gpspipe -w connected to gpsd throughout. Positions
# reach gpspipe; tavreld ends (SIGTERM) and starts again, and the same gpspipe gets positions
# again, without gpsdctl. A pty named as an NMEA port whose other side goes away while no link
# runs: tavreld's descriptor of it is closed within a few seconds.
# Usage: tavreld_gpsd_test.sh TAVRELD CARUNIT_SIM
set -u
tavreld=$1
sim=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"

tavrel_temp_work
work=$tavrel_work
daemon_pid=
export XDG_CONFIG_HOME=$work/xdg
mkdir -p "$XDG_CONFIG_HOME/tavrel"

# A UDP port nothing uses: free for TCP is taken as a hint, gpsd's bind is the proof.
udp=$(tavrel_free_port) || die "no free port"
tavrel_start_gpsd "udp://127.0.0.1:$udp" "$work/gpsd.reports" "$work" || die "gpsd with a UDP source"
socat PTY,raw,echo=0,link="$work/nmea1" PTY,raw,echo=0,link="$work/read1" 2>/dev/null </dev/null &
socat_pid=$!
tavrel_pids+=($socat_pid)
tavrel_wait 100 test -e "$work/read1" || die "socat made no pty"
cat "$work/read1" >/dev/null 2>&1 &
tavrel_pids+=($!)
printf '[config]\nnmea_send_comm1=%s\nnmea_udp_port=%s\nnmea_tcp_port=0\nposition_renew_interval=5\ndiag_log=1\n' \
  "$work/nmea1" "$udp" >"$XDG_CONFIG_HOME/tavrel/tavrel_config.ini"

# start_daemon: READY=1 on a notify socket of its own (a probe of the link port would be taken
# as the car unit's connection).
start_daemon() {
  port=$(tavrel_free_port) || die "no free port"
  rm -f "$work/notify.sock" "$work/notify.log"
  python3 "$here/testing/notify_socket.py" "$work/notify.sock" "$work/notify.log" </dev/null &
  tavrel_pids+=($!)
  tavrel_wait 100 test -S "$work/notify.sock" || fail "no notify socket"
  NOTIFY_SOCKET=$work/notify.sock "$tavreld" --link-tcp "$port" >>"$work/tavreld.out" 2>>"$work/tavreld.err" </dev/null &
  daemon_pid=$!
  tavrel_pids+=($daemon_pid)
  tavrel_wait 100 grep -qx READY=1 "$work/notify.log" || fail "tavreld is not ready"
}
stop_daemon() {
  kill -TERM "$daemon_pid"
  tavrel_wait 50 tavrel_gone "$daemon_pid" || fail "SIGTERM did not end tavreld"
  wait "$daemon_pid"
  daemon_pid=
}
drive() {
  timeout 120 "$sim" --connect "127.0.0.1:$port" --scenario keep-alive,route --route-seconds 4 --speedup 2 \
    >"$work/sim$1.out" 2>&1 </dev/null || fail "drive $1: carunit-sim: $(grep -E '^(fail|info)' "$work/sim$1.out" | tail -3)"
}
# positions_since <line>: gpspipe's position reports after that line of its output.
positions_since() { tail -n +"$(($1 + 1))" "$work/gpsd.reports" | grep '"class":"TPV"' | grep -c '"lat":35\.68'; }
reports() { wc -l <"$work/gpsd.reports"; }

start_daemon
drive 1
tavrel_wait 100 eval '[ "$(positions_since 0)" -ge 1 ]' ||
  fail "gpsd reported no position from the UDP feed: $(tail -n 3 "$work/gpsd.reports")"

# The other side of the pty goes while no link runs: tavreld lets go of the device at once.
pts=$(readlink -f "$work/nmea1")
holds_pts() { ls -l "/proc/$daemon_pid/fd" 2>/dev/null | grep -q " -> $pts"; }
holds_pts || fail "tavreld does not hold $pts open after the drive"
kill "$socat_pid"
tavrel_wait 50 eval '! holds_pts' || fail "tavreld still holds $pts 5 s after its other side went"

stop_daemon
before=$(reports)
start_daemon
drive 2
tavrel_wait 100 eval '[ "$(positions_since "$before")" -ge 1 ]' ||
  fail "no position after tavreld's restart on the same gpspipe: $(tail -n 3 "$work/gpsd.reports")"
stop_daemon

log=$XDG_CONFIG_HOME/tavrel/tavrel.log
for want in "NMEA over UDP to 127.0.0.1:$udp" "settings: \[config\] nmea_udp_port=$udp" \
  "NMEA $work/nmea1: the device hung up; closed, trying again every 10 s" "NMEA UDP 127.0.0.1:$udp: [1-9][0-9]* written"; do
  grep -q "$want" "$log" || fail "support log has no line '$want'"
done
grep -q 'a send failed' "$log" && fail "the UDP feed failed with gpsd listening: $(grep 'a send failed' "$log")"

if [ $failures -ne 0 ]; then
  echo "--- tavreld stderr"; tail -20 "$work/tavreld.err"
  echo "--- gpsd"; tail -5 "$work/gpsd.log"
fi
tavrel_verdict "tavreld gpsd"
