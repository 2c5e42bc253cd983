#!/usr/bin/env bash
# A real NMEA reader: gpsd reads what WriteNmeaSentences sends through a COM port bound to a
# pty, and reports the fix's latitude, longitude, speed and course (gpspipe -w), for a
# northern-eastern and a southern-western fix.
# Usage: nmea_gpsd_test.sh <nmea-probe.exe>
set -u
. "$(dirname "$0")/../tools/env.sh"
tavrel_wine_env
tavrel_temp_work
work=$tavrel_work
exe=$1

# bind_com <n>: COMn of the shared prefix bound to a pty pair; the Linux end is $work/tty<n>.
bind_com() { tavrel_bind_com "$1" "$work" || die "socat made no pty pair for COM$1"; }
# probe <args...>: nmea-probe under Wine, its output in $work/probe.out.
probe() { tavrel_probe "$exe" "$@" || die "nmea-probe exited with $? ($(cat "$work/probe.err"))"; }

bind_com 23
tavrel_start_gpsd "$work/tty23" "$work/reports" "$work" || die "gpsd on the pty"

# field <name>: the named number from gpsd's latest position report.
field() {
  grep '"class":"TPV"' "$work/reports" | grep '"lat":' | tail -n 1 | sed -n "s/.*\"$1\":\([-0-9.eE+]*\).*/\1/p"
}
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(a != "" && d <= t) }'; }

# check <latitude> <longitude> <altitude> <km/h> <bearing>
check() {
  local lat=$1 lon=$2 speed=$(awk -v k="$4" 'BEGIN { printf "%.6f", k / 3.6 }') track=$5
  echo "== $lat $lon, $4 km/h, course $track"
  probe --repeat 15 --interval-ms 200 COM23 "" "$lat" "$lon" "$3" "$4" "$track"
  [ "$(tr -d '\r' <"$work/probe.out")" = "port1=open port2=none" ] || fail "ports: $(cat "$work/probe.out")"
  tavrel_wait 100 near "$(field lat)" "$lat" 1e-6 ||
    fail "gpsd reported no such position: $(tail -n 3 "$work/reports")"
  near "$(field lon)" "$lon" 1e-6 || fail "longitude $(field lon), expected $lon"
  near "$(field speed)" "$speed" 0.01 || fail "speed $(field speed) m/s, expected $speed"
  near "$(field track)" "$track" 0.001 || fail "course $(field track), expected $track"
}

check 35.68 139.77 40 36 90
check -35.5 -139.77 -12.5 100 225
tavrel_verdict "NMEA through gpsd"
