#!/usr/bin/env bash
# carunit-sim.exe under Wine against the link's real ConnectionWorker (carunit-testhost.exe,
# also under Wine), used the way a shell test uses it: options, output lines, exit codes.
#   carunit_sim_wine_test.sh SIM_EXE TESTHOST_EXE
set -u
sim=$1
host=$2
wine=${WINE:-wine}
. "$(dirname "$0")/../env.sh"
tavrel_wine_env
tavrel_temp_work
work=$tavrel_work

check() {  # check <description> <command...>
  local what=$1
  shift
  if "$@"; then
    echo "ok      $what"
  else
    fail "$what"
    show=1
  fi
}
show=0
has() { grep -qxF -- "$1" "$work/sim.out"; }
hostHas() { grep -qF -- "$1" "$work/host.log"; }

# Output goes to files: Wine's helper processes would hold a pipe open.
runsim() {
  timeout -k 5 120 "$wine" "$sim" "$@" >"$work/sim.out" 2>"$work/sim.err" </dev/null
  rc=$?
  echo "--- carunit-sim $* (exit $rc)"
}

# The script error is found before any connection is tried.
printf '61 00 expect=KeepAliveReplyFrame\n61 0G\n' >"$work/bad.txt"
runsim --connect 127.0.0.1:9 --script "$work/bad.txt"
check "a bad script exits 2" [ "$rc" = 2 ]
check "the bad line is named" has "fail script $work/bad.txt: line 2: not a hex byte or marker: '0G'"
[ $show = 1 ] && cat "$work/sim.out" "$work/sim.err"

timeout -k 5 200 "$wine" "$host" "$work/port" --tick-ms 100 --connections 2 \
  >"$work/host.log" 2>"$work/host.err" </dev/null &
hostpid=$!
tavrel_pids+=($hostpid)
host_gone() { ! kill -0 "$hostpid" 2>/dev/null; }
host_ready() { [ -s "$work/port" ] || host_gone; }
tavrel_wait 1200 host_ready  # the first Wine start in a prefix may take a while: 120 s at most
port=$(tr -dc '0-9' <"$work/port" 2>/dev/null)
if [ -z "$port" ]; then
  cat "$work/host.log" "$work/host.err"
  die "the test host did not start"
fi

cat >"$work/good.txt" <<'SCRIPT'
# home press and release, a split keep-alive, and a frame that must be dropped
41 00 01
41 00 FF delay=20ms
61 9F split expect=KeepAliveReplyFrame
61 00 corrupt expect=none
SCRIPT
runsim --connect "127.0.0.1:$port" --reject-once 1 --split-reply 21 --script "$work/good.txt" \
  --scenario keep-alive,malformed,back-hold,reconnect --speedup 10 --silence-timeout 20000
check "a whole session exits 0" [ "$rc" = 0 ]
check "frames are printed by name" has "recv KeepAliveReplyFrame 9F 02 63 20 03 00 40 9F 03"
check "the rejected reply is shown" has "send Step1Reply 9F 02 61 00 61 9F 03  # wrong on purpose: must be rejected"
check "the long hold is answered" has "recv LongPressFrame 9F 02 52 00 00 52 9F 03"
check "the silent host resends Step1Frame and closes" has "info the host closed the connection"
check "the second handshake completes" [ "$(grep -cx 'info handshake complete' "$work/sim.out")" = 2 ]
check "lines end in LF only" [ "$(grep -c $'\r' "$work/sim.out")" = 0 ]
check "the last line says so" [ "$(tail -n 1 "$work/sim.out")" = "info done: all checks passed" ]
[ $show = 1 ] && cat "$work/sim.out" "$work/sim.err"

tavrel_wait 300 host_gone  # the host ends once the second connection is over: 30 s at most
wait "$hostpid" 2>/dev/null
check "the test host ended after two connections" [ $? = 0 ]
check "the worker reached the receive loop twice" [ "$(grep -c $'<リンク完了>' "$work/host.log")" = 2 ]
check "script commands reached dispatch" hostHas "command ButtonCommand 41 00 FF"
[ $show = 1 ] && echo "--- carunit-testhost" && cat "$work/host.log" "$work/host.err"

runsim --connect "127.0.0.1:$port" --connect-timeout 0
check "no host exits 3" [ "$rc" = 3 ]
[ "$rc" = 3 ] || cat "$work/sim.out" "$work/sim.err"

tavrel_verdict "carunit-sim under Wine"
