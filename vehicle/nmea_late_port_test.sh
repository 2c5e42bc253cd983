#!/usr/bin/env bash
# The NMEA outputs of tavrel.exe under Wine, in a fresh prefix on an own Xvfb: a COM port named
# in the settings that does not exist at the start is named in the support log, opened within
# 20 s once its device appears (bound to a pty after the start), and receives checksummed
# sentences; gpsd reads the TCP feed (nmea_tcp_port) and reports the route's start, the worked
# example's position 35.68 N, 139.77 E; so does a second gpsd whose own UDP source takes the
# datagrams of the UDP feed (nmea_udp_port).
#
# usage: nmea_late_port_test.sh <tavrel.exe> <winprobe.exe> <carunit-sim.exe>
set -u
tavrel=$1
probe=$2
sim=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"
tavrel_window_test 1280x1024
work=$tavrel_work

log="$ini_dir/tavrel.log"
mkdir -p "$ini_dir"
logged() { tr -d '\r' <"$log" 2>/dev/null | grep -qF -- "$1"; }

port=$(tavrel_free_port) || die "no free port"
tcp=$(tavrel_free_port) || die "no free port"
udp=$(tavrel_free_port) || die "no free port"
mkdir -p "$work/udp"
tavrel_start_gpsd "udp://127.0.0.1:$udp" "$work/udp/gpsd.reports" "$work/udp" || fail "gpsd with a UDP source"
rm -f "$WINEPREFIX/dosdevices/com26"
printf '[config]\r\nnmea_send_comm1=COM26\r\nnmea_tcp_port=%s\r\nnmea_udp_port=%s\r\ndiag_log=1\r\nauto_power_off=0\r\n' \
  "$tcp" "$udp" \
  >"$ini_dir/tavrel_config.ini"
timeout -k 5 300 wine "$tavrel" --link-tcp "$port" >"$work/tavrel.out" 2>&1 </dev/null &
tavrel_pid=$!
probe wait-window 60 wait-text hostLine 'rfcomm ホスト:\t接続待ち...*' 30 >/dev/null || fail "the window did not come up"

echo "== the missing port is named, the feed listens"
tavrel_wait 200 logged "NMEA port COM26 cannot be opened; trying again every 10 s" ||
  fail "the support log does not name the missing COM26"
tavrel_wait 200 logged "NMEA over TCP on 127.0.0.1:$tcp" || fail "no NMEA feed on 127.0.0.1:$tcp"
tavrel_start_gpsd "tcp://127.0.0.1:$tcp" "$work/gpsd.reports" "$work" || fail "gpsd on the TCP feed"

echo "== COM26 appears after the start"
tavrel_bind_com 26 "$work" || die "socat made no pty pair for COM26"
cat "$work/tty26" >"$work/com26.txt" 2>/dev/null </dev/null &
tavrel_pids+=($!)
tavrel_wait 200 logged "NMEA port COM26 opened" || fail "COM26 was not opened within 20 s"

timeout -k 5 180 wine "$sim" --connect "127.0.0.1:$port" --scenario keep-alive,route --route-seconds 4 --speedup 2 \
  >"$work/sim.out" 2>&1 </dev/null || fail "the simulator failed: $(tail -3 "$work/sim.out")"
sentences() { grep -ac '^\$GP\(RMC\|GGA\),' "$work/com26.txt"; }
tavrel_wait 100 test "$(sentences)" -ge 6 || fail "COM26 received $(sentences) sentences"
python3 - "$work/com26.txt" <<'PY' || fail "COM26: a sentence that is not whole or has a wrong checksum"
import functools, sys
data = open(sys.argv[1], "rb").read()
for l in data.split(b"\r\n")[:-1]:
    body, star, check = l[1:].partition(b"*")
    if not l.startswith(b"$") or not star or "%02X" % functools.reduce(lambda a, b: a ^ b, body, 0) != check.decode():
        sys.exit(1)
PY

echo "== gpsd decodes the position from the feed"
field() { grep '"class":"TPV"' "$work/$2gpsd.reports" | grep '"lat":' | tail -n 1 | sed -n "s/.*\"$1\":\([-0-9.eE+]*\).*/\1/p"; }
near() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(a != "" && d <= 0.01) }'; }
for feed in "" udp/; do
  tavrel_wait 100 near "$(field lat "$feed")" 35.68 ||
    fail "gpsd ${feed:-tcp/} reported no position near 35.68 N: $(tail -n 2 "$work/${feed}gpsd.reports")"
  near "$(field lon "$feed")" 139.77 || fail "gpsd ${feed:-tcp/}: longitude $(field lon "$feed"), expected 139.77"
done

probe close answer yes 10 >/dev/null
tavrel_wait 300 tavrel_gone "$tavrel_pid" || fail "tavrel.exe did not end after Yes"
logged "NMEA COM26: " || fail "no counters of COM26 in the log"
logged "NMEA over UDP to 127.0.0.1:$udp" || fail "the support log does not name the UDP feed"

if [ $failures -gt 0 ]; then
  echo "--- tavrel.log"; tr -d '\r' <"$log" 2>/dev/null | tail -40
fi
tavrel_verdict "NMEA late port and TCP feed"
