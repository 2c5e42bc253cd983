#!/usr/bin/env bash
# The support log under Wine, in a fresh prefix on an own Xvfb: with diag_log=1 a session with
# two links (one lost when the car unit simulator leaves, one ended by quitting) writes
# tavrel.log beside the settings file: the start (version, Windows version, settings file,
# elevation) and the settings, the status lines' changes,
# the host's diagnostic lines, each link's start and end with the reason, the hands-free
# service chosen (neither it nor its successor exists under Wine, so none), and the end.
# Without the key no log is made. Started as shipped (no --link-tcp), the log says the
# authentication the Bluetooth transport was made with, for bt_authenticate=0 and 1.
#
# usage: support_log_test.sh <tavrel.exe> <winprobe.exe> <carunit-sim.exe>
set -u
tavrel=$1
probe=$2
sim=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"
tavrel_window_test 1280x1024

log="$ini_dir/tavrel.log"
mkdir -p "$ini_dir"

tavrel_pid=
start_tavrel() {
  timeout -k 5 300 wine "$tavrel" "$@" >"$tavrel_work/tavrel.out" 2>&1 </dev/null &
  tavrel_pid=$!
}
# quit_tavrel: Yes to the quit prompt; fails when the program does not end within 30 s.
quit_tavrel() {
  probe close answer yes 10 >/dev/null
  for _ in $(seq 300); do
    kill -0 "$tavrel_pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill "$tavrel_pid" 2>/dev/null
  return 1
}
# The log without CR, as a reader sees its lines.
log_lines() { tr -d '\r' <"$log" 2>/dev/null; }
logged() { log_lines | grep -qF -- "$1"; }
# line_of <fixed text> [after line]: the number of the first line holding it (after a line).
line_of() { log_lines | grep -nF -- "$1" | cut -d: -f1 | awk -v after="${2:-0}" '$1 > after' | head -1; }

echo "== diag_log=1: a session with a lost link and a link ended by quitting"
printf '[config]\r\ndiag_log=1\r\nauto_power_off=0\r\n[window]\r\nleft=40\r\ntop=50\r\n' >"$ini"
port=$(tavrel_free_port) || die "no free port"
started=$(date +%s)
start_tavrel --link-tcp "$port"
probe wait-window 60 wait-text hostLine 'rfcomm ホスト:\t接続待ち...*' 30 >/dev/null || fail "the window did not come up"

# The handshake only: the simulator then leaves, and the worker finds the car unit gone.
timeout -k 5 120 wine "$sim" --connect "127.0.0.1:$port" --scenario handshake >"$tavrel_work/sim1.out" 2>&1 </dev/null ||
  fail "the first simulator run failed: $(cat "$tavrel_work/sim1.out")"
tavrel_wait 300 logged "link end: link lost" || fail "no lost link in the log"

timeout -k 5 180 wine "$sim" --connect "127.0.0.1:$port" --scenario demo --seconds 0 \
  >"$tavrel_work/sim2.out" 2>&1 </dev/null &
sim_pid=$!
probe wait-text linkLine '\t\t<リンク完了>' 60 >/dev/null || fail "the second link did not complete"
quit_tavrel || fail "tavrel.exe did not end after Yes"
wait "$sim_pid" 2>/dev/null

if [ ! -f "$log" ]; then
  fail "no tavrel.log beside the settings file"
else
  # Every line starts with the local time to the millisecond and ends in CR LF.
  bad=$(grep -cvaE $'^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} .*\r$' "$log")
  [ "$bad" = 0 ] || fail "$bad lines without the time stamp or CR LF"
  iconv -f UTF-8 -t UTF-8 "$log" >/dev/null 2>&1 || fail "the log is not UTF-8"
  first_stamp=$(head -1 "$log" | cut -c1-19)
  skew=$(($(date -d "$first_stamp" +%s) - started))
  [ "$skew" -ge -5 ] && [ "$skew" -le 120 ] || fail "the first line's time $first_stamp is not the local start time"

  tab=$'\t'
  version=$(sed -n 's/^#define TAVREL_VERSION_\(MAJOR\|MINOR\|PATCH\|BUILD\) \([0-9]\+\)$/\2/p' "$here/../res/version.h" | paste -sd.)
  [ "$(head -1 "$log" | tr -d '\r' | cut -c25-)" = "Tavrel $version starts" ] || fail "the first line does not name the version"
  for text in "system: Windows 10.0 build " "settings file: C:\\users\\" "elevated: " \
    "settings: [config] diag_log=1" "settings: [config] auto_power_off=0" "settings: [config] menu_btn=0111007A" \
    "settings: [window] top=50" "settings: [window] left=40" \
    "carUnitLine: 車載器:$tab$tab[127.0.0.1:$port]" \
    "hostLine: rfcomm ホスト:${tab}車載器からの接続待ち..." \
    "hostLine: rfcomm ホスト:${tab}接続待ち...1回目(あと -1 秒待機)" \
    "hands-free service: neither BthHFSrv nor BTAGService exists; none is controlled" \
    "power: sign-in on wake: unknown (the power settings cannot be read)" \
    "host: Local Bluetooth device is " "host: Connection came from 00007f000001 to channel " \
    "hostLine: rfcomm ホスト:$tab[0000:7f000001:ch." \
    "linkLine: 接続ウエイト (あと 2 秒待機)" "linkLine: $tab$tab<リンク率 75%>" "linkLine: $tab$tab<リンク完了>"; do
    logged "$text" || fail "not in the log: [$text]"
  done
  start1=$(line_of "link start: 0000:7f000001 channel ")
  lost=$(line_of "link end: link lost, worker exit code ")
  start2=$(line_of "link start: 0000:7f000001 channel " "${lost:-0}")
  stop=$(line_of "link end: stop, worker exit code 0" "${start2:-0}")
  ends=$(line_of "Tavrel ends" "${stop:-0}")
  [ -n "$start1" ] && [ -n "$lost" ] && [ "$start1" -lt "$lost" ] || fail "no link start before the lost link"
  [ -n "$start2" ] && [ -n "$stop" ] && [ -n "$ends" ] || fail "no second link ended by the stop, then the end"
  [ "$(log_lines | tail -1 | cut -c25-)" = "Tavrel ends" ] || fail "the last line is not the end"
  # A status line is logged when it changes, and the detail text never.
  log_lines | grep -qE 'BUTTON|TOUCH|detailText' && fail "the detail text is in the log"
  dups=$(log_lines | cut -c25- | grep -E '^(carUnitLine|hostLine|linkLine): ' | uniq -d | head -1)
  [ -z "$dups" ] || fail "a status line logged twice in a row: [$dups]"
  echo "tavrel.log: $(wc -l <"$log") lines"
fi

echo "== no diag_log: no log"
cp "$log" "$tavrel_work/session.log" 2>/dev/null
rm -f "$log"
printf '[config]\r\nauto_power_off=0\r\n' >"$ini"
start_tavrel --link-tcp "$((port + 1))"
probe wait-window 60 wait-text hostLine 'rfcomm ホスト:\t接続待ち...*' 30 >/dev/null || fail "the window did not come up"
quit_tavrel || fail "tavrel.exe did not end after Yes"
[ ! -e "$log" ] || fail "a log without diag_log"

echo "== an unwritable log: a folder in its place changes nothing"
printf '[config]\r\ndiag_log=1\r\nauto_power_off=0\r\n' >"$ini"
mkdir -p "$log"
start_tavrel --link-tcp "$((port + 2))"
out=$(probe wait-window 60 wait-text hostLine 'rfcomm ホスト:\t接続待ち...*' 30 text linkLine text detailText)
[ "$(sed -n 2p <<<"$out")" != "" ] || fail "the window did not come up with an unwritable log"
grep -qi 'log' <<<"$(sed -n '3,$p' <<<"$out")" && fail "the window speaks of the log: $out"
quit_tavrel || fail "tavrel.exe did not end after Yes with an unwritable log"
[ -d "$log" ] || fail "the folder in the log's place was touched"

echo "== the shipped start (no --link-tcp): the Bluetooth transport made with bt_authenticate's value"
rmdir "$log"
for auth in 0 1; do
  rm -f "$log"
  printf '[config]\r\ndiag_log=1\r\nauto_power_off=0\r\nbt_authenticate=%s\r\n' "$auth" >"$ini"
  start_tavrel
  probe wait-window 60 >/dev/null || fail "the window did not come up without --link-tcp"
  want="host: transport Bluetooth, authentication $([ "$auth" = 1 ] && echo on || echo off)"
  # Under Wine the Bluetooth socket fails right after.
  tavrel_wait 300 grep -qF "$want" "$log" || fail "bt_authenticate=$auth: no '$want' in the log: $(log_lines | grep 'host: transport')"
  quit_tavrel || fail "tavrel.exe did not end after Yes (bt_authenticate=$auth)"
done

if [ $failures -gt 0 ]; then
  echo "--- tavrel.log of the session"; cat "$tavrel_work/session.log" 2>/dev/null
  echo "--- tavrel output"; cat "$tavrel_work/tavrel.out"
fi
tavrel_verdict "support log"
