#!/usr/bin/env bash
# Sentences written by the real OpenNmeaPort/WriteFile reach a COM port bound to a pty,
# byte for byte; with both ports open, each gets the same bytes.
# Usage: nmea_port_test.sh <nmea-probe.exe>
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

# read_pty <tty> <file>: collects what arrives on the Linux end of a COM port until
# stop_readers; only one reader per pty at a time.
readers=()
read_pty() {
  cat "$1" >"$2" </dev/null &
  tavrel_pids+=($!)
  readers+=($!)
}
stop_readers() {
  local pid
  for pid in "${readers[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${readers[@]}"; do wait "$pid" 2>/dev/null; done
  readers=()
}

# expect_bytes <file> <expected file>
expect_bytes() {
  local want
  want=$(stat -c %s "$2")
  tavrel_wait 100 test "$(stat -c %s "$1" 2>/dev/null || echo 0)" -ge "$want" || true
  cmp "$1" "$2" || { od -c "$1" | head -20 >&2; fail "$1 differs from the expected bytes"; }
}

bind_com 21
bind_com 22
tty21=$work/tty21
tty22=$work/tty22

echo "== one port, the worked example"
printf '%s\r\n' '$GPRMC,010203.00,A,3540.800000,N,13946.200000,E,19.439,90.000,050324,,,A*50' \
  '$GPGGA,010203.00,3540.800000,N,13946.200000,E,1,08,1.0,40.000,M,0,M,,0000*7E' >"$work/worked"
[ "$(stat -c %s "$work/worked")" = 155 ] || fail "the worked example is not 155 bytes"
read_pty "$tty21" "$work/one"
probe --fixed-clock COM21 "" 35.68 139.77 40 36 90
[ "$(tr -d '\r' <"$work/probe.out")" = "port1=open port2=none" ] || fail "ports: $(cat "$work/probe.out")"
expect_bytes "$work/one" "$work/worked"
stop_readers

echo "== both ports, a southern-western fix, two writes"
{
  tavrel_nmea 'GPRMC,010203.00,A,3530.000000,S,13946.200000,W,53.996,359.000,050324,,,A'
  tavrel_nmea 'GPGGA,010203.00,3530.000000,S,13946.200000,W,1,08,1.0,-12.500,M,0,M,,0000'
} >"$work/pair"
cat "$work/pair" "$work/pair" >"$work/twice"
read_pty "$tty21" "$work/both1"
read_pty "$tty22" "$work/both2"
probe --fixed-clock --repeat 2 COM21 COM22 -35.5 -139.77 -12.5 100 359
[ "$(tr -d '\r' <"$work/probe.out")" = "port1=open port2=open" ] || fail "ports: $(cat "$work/probe.out")"
expect_bytes "$work/both1" "$work/twice"
expect_bytes "$work/both2" "$work/twice"
stop_readers

echo "== port 1 cannot be opened: port 2 alone"
read_pty "$tty22" "$work/second"
probe --fixed-clock TAVREL_NO_SUCH_PORT COM22 -35.5 -139.77 -12.5 100 359
[ "$(tr -d '\r' <"$work/probe.out")" = "port1=none port2=open" ] || fail "ports: $(cat "$work/probe.out")"
expect_bytes "$work/second" "$work/pair"

# A Linux pty always has 8 data bits and no parity, so what can be seen to be kept are the
# XON/XOFF characters; what must change is seen from both sides.
echo "== set-up: 9600 8N1 without flow control, the special characters kept"
stty -F "$work/com21" 1200 cstopb crtscts ixon ixoff start ^A stop ^B || fail "stty on the pty"
probe --show-state COM21
want="baud=9600 bytesize=8 stopbits=0 parity=0 fbinary=1 ctsflow=0 outx=0 inx=0 xon=1 xoff=2"
want+=" readinterval=4294967295 writemultiplier=0 writeconstant=100"
[ "$(tr -d '\r' <"$work/probe.out")" = "$want" ] || fail "port state: $(cat "$work/probe.out")"
settings=$(stty -F "$work/com21" -a | tr "\n" " ")
for flag in "speed 9600 baud" "start = ^A;" "stop = ^B;" " cs8 " " -cstopb " " -crtscts " " -ixon " " -ixoff "; do
  [[ " $settings " == *"$flag"* ]] || fail "the pty is not set to '$flag': $settings"
done

tavrel_verdict "NMEA ports"
