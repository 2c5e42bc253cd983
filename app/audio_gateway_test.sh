#!/usr/bin/env bash
# The hands-free service on today's Windows, under Wine: a prefix without "BthHFSrv" and
# without its successor "BTAGService" gets no control and no failure text; with a stand-in
# "BTAGService" that starts and stops as asked, the service is restarted while the host waits
# and stopped once the car unit has linked, with the usual texts and no failure.
#
# usage: audio_gateway_test.sh <tavrel.exe> <winprobe.exe> <carunit-sim.exe> <stuck-service.exe>
set -u
tavrel=$1
probe=$2
sim=$3
service=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"
tavrel_window_test 1024x768

log="$ini_dir/tavrel.log"
events="$WINEPREFIX/drive_c/stand-in-events.txt"
tavrel_ini '[config]' diag_log=1 auto_power_off=0

tavrel_pid=
start_tavrel() {
  rm -f "$log"
  timeout -k 5 300 wine "$tavrel" --link-tcp "$1" >"$tavrel_work/tavrel.out" 2>&1 </dev/null &
  tavrel_pid=$!
}
quit_tavrel() {
  probe close answer yes 10 >/dev/null
  for _ in $(seq 300); do
    kill -0 "$tavrel_pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill "$tavrel_pid" 2>/dev/null
  return 1
}
log_lines() { tr -d '\r' <"$log" 2>/dev/null | cut -c25-; }
logged() { log_lines | grep -qF -- "$1"; }
line_of() { log_lines | grep -nF -- "$1" | cut -d: -f1 | head -1; }
no_failure_text() {
  if log_lines | grep -q 'ヘッドセットサービスの.*に失敗しました'; then
    fail "$1: a failure text on the link line: $(log_lines | grep 'に失敗しました' | head -1)"
  fi
}

echo "== neither service: nothing controlled, no failure text"
port=$(tavrel_free_port) || die "no free port"
start_tavrel "$port"
probe wait-window 60 wait-text hostLine 'rfcomm ホスト:\t接続待ち...2回目*' 60 >/dev/null || fail "the wait did not reach period 2"
tavrel_wait 300 logged "hands-free service: neither BthHFSrv nor BTAGService exists; none is controlled" ||
  fail "the log does not say that neither service exists"
expect "link line" "$(probe text linkLine)" ""
quit_tavrel || fail "tavrel.exe did not end after Yes"
no_failure_text "neither"
logged "hands-free service restart" && fail "a restart was tried without a service"
cp "$log" "$tavrel_work/neither.log" 2>/dev/null

echo "== a stand-in BTAGService: restarted while waiting, stopped once linked"
timeout -k 5 60 wine "$service" install BTAGService stops 'C:\stand-in-events.txt' >"$tavrel_work/install.out" 2>&1 </dev/null
grep -q '^running' "$tavrel_work/install.out" || die "stand-in service not running: $(cat "$tavrel_work/install.out")"
start_tavrel "$port"
probe wait-window 60 >/dev/null || fail "the window did not come up"
tavrel_wait 600 logged "hands-free service restart: done" || fail "no restart of the stand-in while waiting"
timeout -k 5 120 wine "$sim" --connect "127.0.0.1:$port" --scenario handshake >"$tavrel_work/sim.out" 2>&1 </dev/null ||
  fail "the simulator run failed: $(cat "$tavrel_work/sim.out")"
tavrel_wait 1200 logged "link end: link lost" || fail "no lost link in the log"
quit_tavrel || fail "tavrel.exe did not end after Yes"
cp "$log" "$tavrel_work/gateway.log" 2>/dev/null

chosen=$(line_of "hands-free service: BTAGService is controlled")
restart=$(line_of "hands-free service restart: done")
linked=$(line_of "link start: 0000:7f000001 channel ")
stop=$(log_lines | grep -nF "hands-free service stop: done" | cut -d: -f1 | awk -v after="${linked:-0}" '$1 > after' | head -1)
[ -n "$chosen" ] || fail "the log does not name BTAGService"
[ -n "$restart" ] && [ -n "$linked" ] && [ "$restart" -lt "$linked" ] || fail "no restart before the link"
[ -n "$stop" ] || fail "the stand-in was not stopped once linked"
logged "linkLine: ヘッドセットサービスを再開中..." || fail "the restart did not show its text"
logged "linkLine: $(printf '\t\t')<リンク完了>" || fail "the link did not complete"
no_failure_text "BTAGService"
# The stand-in's own account: stopped for the link, and started again by the next restart.
# (Wine ends its services with its last program, so the first restart may find it stopped.)
tr -d '\r' <"$events" >"$tavrel_work/events.txt" 2>/dev/null
[[ " $(tr '\n' ' ' <"$tavrel_work/events.txt")" == *" start stop start "* ]] ||
  fail "the stand-in was not stopped and started: $(tr '\n' ' ' <"$tavrel_work/events.txt")"

if [ $failures -gt 0 ]; then
  for f in neither.log gateway.log events.txt tavrel.out; do
    echo "--- $f"
    cat "$tavrel_work/$f" 2>/dev/null
  done
fi
tavrel_verdict "hands-free service of today's Windows"
