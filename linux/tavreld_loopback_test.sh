#!/usr/bin/env bash
# tavreld against carunit-sim over loopback TCP: the first start writes the default settings
# file; with settings naming two ptys (one created only after the start) and the TCP feed
# (read by gpsd) it is READY once offered, answers the handshake and
# keep-alives, writes RMC/GGA to both ptys, reports the three status lines to the notify
# socket and standard error, writes the support log, waits again after the link is lost, and
# ends on SIGTERM (and SIGINT) with exit code 0 within a few seconds. Its lines and --help
# follow the locale (Japanese with LANG=ja_JP.UTF-8, the checks' language; English with
# LC_ALL=C.UTF-8) unless the settings file's language key says otherwise.
# Usage: tavreld_loopback_test.sh TAVRELD CARUNIT_SIM
set -u
tavreld=$1
sim=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"

unset LC_ALL LC_MESSAGES
export LANG=ja_JP.UTF-8  # tavreld reads the variable only: the locale need not exist
tavrel_temp_work  # the one clean-up ends every process in tavrel_pids and removes the folder
work=$tavrel_work
daemon_pid=

# start_daemon <name> <args...>: tavreld in the background with its own notify socket.
start_daemon() {
  local name=$1
  shift
  rm -f "$work/notify.sock"
  python3 "$here/testing/notify_socket.py" "$work/notify.sock" "$work/$name.notify" </dev/null &
  tavrel_pids+=($!)
  tavrel_wait 100 test -S "$work/notify.sock" || fail "no notify socket"
  NOTIFY_SOCKET=$work/notify.sock "$tavreld" "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null &
  daemon_pid=$!
  tavrel_pids+=($daemon_pid)
}

# stop_daemon <signal> <name>: the signal, then exit code 0 within five seconds.
stop_daemon() {
  kill -"$1" "$daemon_pid"
  local rc=
  if tavrel_wait 50 eval '! kill -0 $daemon_pid 2>/dev/null'; then
    wait "$daemon_pid"
    rc=$?
  fi
  [ "$rc" = 0 ] || fail "$2: $1 did not end tavreld with 0 within 5 s (exit code ${rc:-none})"
  daemon_pid=
  tavrel_wait 20 grep -qx STOPPING=1 "$work/$2.notify" || fail "$2: no STOPPING=1"
}

# 1. First start without a settings file, HOME only: the default file appears, names no port.
export HOME=$work/home
unset XDG_CONFIG_HOME
mkdir -p "$HOME"
port=$(tavrel_free_port)
start_daemon first --link-tcp "$port"
ini=$HOME/.config/tavrel/tavrel_config.ini
tavrel_wait 100 grep -q READY=1 "$work/first.notify" || fail "first start: no READY=1"
[ -f "$ini" ] || fail "first start: no default settings file at $ini"
grep -q '^nmea_send_comm' "$ini" && fail "default settings name a port: $(grep '^nmea' "$ini")"
grep -q '^rfcomm_channel=22$' "$ini" || fail "default settings: no rfcomm_channel=22"
stop_daemon INT first

# No session bus at all (no portal to ask): said in the log, and the link goes on.
unset DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR"

# 2. A linked session with settings under $XDG_CONFIG_HOME. The second port appears only after
# the start: the status names it until it is opened (within 20 s). gpsd reads the TCP feed.
export XDG_CONFIG_HOME=$work/xdg
mkdir -p "$XDG_CONFIG_HOME/tavrel"
socat PTY,raw,echo=0,link="$work/nmea1" PTY,raw,echo=0,link="$work/read1" 2>/dev/null </dev/null &
tavrel_pids+=($!)
tavrel_wait 100 test -e "$work/read1" || fail "socat made no pty"
tcp=$(tavrel_free_port)
printf '[config]\nnmea_send_comm1=%s\nnmea_send_comm2=%s\nnmea_tcp_port=%s\nposition_renew_interval=5\ndiag_log=1\n[window]\nleft=abc\n' \
  "$work/nmea1" "$work/nmea2" "$tcp" >"$XDG_CONFIG_HOME/tavrel/tavrel_config.ini"
read_nmea() {
  stty -F "$work/read$1" raw -echo 2>/dev/null
  cat "$work/read$1" >"$work/nmea$1.txt" 2>/dev/null &
  tavrel_pids+=($!)
}
read_nmea 1
port=$(tavrel_free_port)
start_daemon linked --link-tcp "$port"
tavrel_wait 100 grep -q READY=1 "$work/linked.notify" || fail "no READY=1: $(cat "$work/linked.err")"
missing="NMEA port missing: $work/nmea2 (tried again every 10 s)"
tavrel_wait 300 grep -qF "$missing" "$work/linked.notify" || fail "STATUS= does not name the missing port"
tavrel_wait 100 tavrel_port_answers "$tcp" || fail "no NMEA feed on 127.0.0.1:$tcp"
tavrel_start_gpsd "tcp://127.0.0.1:$tcp" "$work/gpsd.reports" "$work" || fail "gpsd on the TCP feed"
socat PTY,raw,echo=0,link="$work/nmea2" PTY,raw,echo=0,link="$work/read2" 2>/dev/null </dev/null &
tavrel_pids+=($!)
tavrel_wait 100 test -e "$work/read2" || fail "socat made no late pty"
read_nmea 2
port_open() { grep '^STATUS=' "$work/linked.notify" | tail -1 | grep -qvF "NMEA port missing"; }
tavrel_wait 200 port_open || fail "the late port was not opened within 20 s: $(grep '^STATUS=' "$work/linked.notify" | tail -1)"
timeout 120 "$sim" --connect "127.0.0.1:$port" --scenario keep-alive,route --route-seconds 4 --speedup 2 \
  >"$work/sim.out" 2>&1 </dev/null
rc=$?
[ $rc = 0 ] || fail "carunit-sim exit code $rc: $(grep -E '^(fail|info)' "$work/sim.out" | tail -3)"
grep -qx 'info handshake complete' "$work/sim.out" || fail "no handshake"
# gpsd decodes the route's start, the worked example's position.
field() { grep '"class":"TPV"' "$work/gpsd.reports" | grep '"lat":' | tail -n 1 | sed -n "s/.*\"$1\":\([-0-9.eE+]*\).*/\1/p"; }
near() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(a != "" && d <= 0.01) }'; }
tavrel_wait 100 near "$(field lat)" 35.68 || fail "gpsd over TCP reported no position near 35.68 N: $(tail -n 2 "$work/gpsd.reports")"
near "$(field lon)" 139.77 || fail "gpsd over TCP: longitude $(field lon), expected 139.77"
status_line=$(grep '^STATUS=' "$work/linked.notify" | grep 'リンク完了' | head -1)
[ -n "$status_line" ] || fail "no STATUS= with the linked line: $(tail -5 "$work/linked.notify")"
case "$status_line" in
  "STATUS=車載器:"$'\t\t'"[127.0.0.1:$port] | rfcomm ホスト:"$'\t'"[0000:7f000001:ch."*"]から接続されました | "$'\t\t'"<リンク完了>"*) ;;
  *) fail "STATUS= line: $status_line" ;;
esac
grep -q '<リンク完了>' "$work/linked.err" || fail "standard error has no linked line"
# The host waits again once the simulator has gone.
waiting_again() { grep '^STATUS=' "$work/linked.notify" | tail -1 | grep -q '接続待ち'; }
tavrel_wait 100 waiting_again ||
  fail "no new wait after the link: $(grep '^STATUS=' "$work/linked.notify" | tail -1)"
# The link's figures in the record beside the settings file, which the check's link item reads
# (beside the running service).
record=$XDG_CONFIG_HOME/tavrel/tavrel_link.txt
grep -q '^frames=[1-9]' "$record" 2>/dev/null || fail "no record of the last link: $(cat "$record" 2>&1)"
grep -q '^nmea=[1-9][0-9]* ' "$record" || fail "the record has no NMEA latency: $(cat "$record")"
timeout 60 "$tavreld" --check >"$work/check.out" 2>&1 </dev/null
grep -q "^OK link: 前回のリンク: 20[0-9-]* [0-9:]* から [0-9]* 秒、受信 [1-9][0-9]* フレーム。遅れ (p50/p99/最大) touch .*, nmea [0-9.]*/[0-9.]*/[0-9.]* ms ([1-9][0-9]*)$" "$work/check.out" ||
  fail "the check's link line: $(grep link "$work/check.out")"
if [ ! -e /dev/uinput ]; then
  grep -q '^STATUS=.*input unavailable (/dev/uinput: .*); trying again every 10 s' "$work/linked.notify" ||
    fail "STATUS= does not say input is unavailable and tried again"
  grep -q '^input unavailable (/dev/uinput: ' "$work/linked.err" || fail "standard error does not say input is unavailable"
fi
for n in 1 2; do
  rmc=$(grep -ac '^\$GPRMC,.*,A,' "$work/nmea$n.txt")
  gga=$(grep -ac '^\$GPGGA,' "$work/nmea$n.txt")
  [ "$rmc" -ge 3 ] && [ "$gga" -ge 3 ] || fail "pty $n: $rmc RMC and $gga GGA sentences"
  # Every sentence carries its right checksum.
  python3 - "$work/nmea$n.txt" <<'PY' || fail "pty $n: a sentence with a wrong checksum"
import functools, sys
lines = [l for l in open(sys.argv[1], "rb").read().split(b"\r\n") if l.startswith(b"$")]
for l in lines:
    body, _, check = l[1:].partition(b"*")
    if "%02X" % functools.reduce(lambda a, b: a ^ b, body, 0) != check.decode():
        sys.exit(1)
PY
done
stop_daemon TERM linked
log=$XDG_CONFIG_HOME/tavrel/tavrel.log
for want in 'settings: \[config\] nmea_send_comm1=' "NMEA port $work/nmea2 cannot be opened" "NMEA port $work/nmea2 opened" \
  "NMEA over TCP on 127.0.0.1:$tcp" "NMEA $work/nmea1: [1-9][0-9]* written" 'settings: \[config\] rfcomm_channel=22' 'link start: 0000:7f000001' \
  'link end: ' 'link: [0-9]* s, [1-9][0-9]* frames; latency p50/p99/max touch' 'link: no session bus; the desktop.s own suspend and idle are not inhibited (said once)' 'tavreld stops (SIGTERM)' 'input unavailable (/dev/uinput: ' 'tavreld ends'; do
  grep -q "$want" "$log" 2>/dev/null || fail "support log has no line '$want'"
done
# Tried again every 10 s, said in the log once.
[ -e /dev/uinput ] || [ "$(grep -c 'input unavailable' "$log")" = 1 ] ||
  fail "the support log says input is unavailable more than once: $(grep 'input unavailable' "$log")"

# 3. The language: --help by the locale; an English locale gives English journal and STATUS=
# lines with no Japanese character; language=ja in the settings file brings the Japanese back.
has_japanese() { grep -qP '[\x{3000}-\x{30FF}\x{4E00}-\x{9FFF}\x{FF00}-\x{FFEF}]' "$@"; }
"$tavreld" --help | grep -q '^使い方: tavreld' || fail "--help with LANG=ja_JP.UTF-8 is not Japanese"
LC_ALL=C.UTF-8 "$tavreld" --help >"$work/help-en.txt"
grep -q '^usage: tavreld' "$work/help-en.txt" && ! has_japanese "$work/help-en.txt" ||
  fail "--help with LC_ALL=C.UTF-8 is not English: $(cat "$work/help-en.txt")"
printf '[config]\nnmea_tcp_port=0\n' >"$XDG_CONFIG_HOME/tavrel/tavrel_config.ini"
port=$(tavrel_free_port)
LC_ALL=C.UTF-8 start_daemon english --link-tcp "$port"
tavrel_wait 100 grep -q "^STATUS=Car unit:"$'\t'"\[127.0.0.1:$port\] | RFCOMM host:"$'\t'"waiting for the car unit" "$work/english.notify" ||
  fail "English STATUS=: $(tail -2 "$work/english.notify")"
stop_daemon TERM english
has_japanese "$work/english.notify" "$work/english.err" &&
  fail "a Japanese text from tavreld in English: $(grep -hP '[\x{3000}-\x{9FFF}]' "$work/english.notify" "$work/english.err" | head -3)"
grep -q 'tavreld: SIGTERM, stopping' "$work/english.err" || fail "no English stop line: $(tail -3 "$work/english.err")"
printf '[config]\nnmea_tcp_port=0\nlanguage=ja\n' >"$XDG_CONFIG_HOME/tavrel/tavrel_config.ini"
LC_ALL=C.UTF-8 start_daemon japanese --link-tcp "$port"
tavrel_wait 100 grep -q "^STATUS=車載器:"$'\t\t'"\[127.0.0.1:$port\] | rfcomm ホスト:"$'\t'"車載器からの接続待ち" "$work/japanese.notify" ||
  fail "language=ja STATUS=: $(tail -2 "$work/japanese.notify")"
stop_daemon TERM japanese
grep -q 'tavreld: SIGTERM を受けて終了します' "$work/japanese.err" || fail "no Japanese stop line: $(tail -3 "$work/japanese.err")"

if [ $failures -ne 0 ]; then
  echo "--- tavreld stderr"; cat "$work/linked.err" 2>/dev/null | tail -20
fi
tavrel_verdict "tavreld loopback"
