#!/usr/bin/env bash
# Measures tavreld's idle cost: wake-ups per second (context switches of all its threads, from
# /proc) while it waits for the car unit, and while linked with one keep-alive a second from
# carunit-sim. Prints the figures; it never fails on them.
# Usage: tools/idle-wakeups.sh [TAVRELD] [CARUNIT_SIM] [SECONDS]
set -u
cd "$(dirname "$0")/.."
. tools/env.sh
tavreld=${1:-build/linux/tavreld}
sim=${2:-build/native/tools/carunit-sim/carunit-sim}
seconds=${3:-20}
work=$(mktemp -d)
daemon_pid=
cleanup() {
  [ -n "$daemon_pid" ] && kill "$daemon_pid" 2>/dev/null
  tavrel_cleanup
  rm -rf "$work"
}
trap cleanup EXIT

switches() {  # the sum of voluntary and involuntary context switches of every thread
  cat /proc/"$daemon_pid"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n + 0 }'
}
threads() { ls /proc/"$daemon_pid"/task 2>/dev/null | wc -l; }
measure() {  # measure <label>
  local before after
  before=$(switches)
  sleep "$seconds"
  after=$(switches)
  awk -v l="$1" -v d=$((after - before)) -v s="$seconds" -v t="$(threads)" \
    'BEGIN { printf "%-44s %6.2f wake-ups/s  (%d threads)\n", l, d / s, t }'
}

export XDG_CONFIG_HOME=$work/config HOME=$work
port=$(tavrel_free_port)
"$tavreld" --link-tcp "$port" >"$work/out" 2>"$work/err" </dev/null &
daemon_pid=$!
tavrel_wait 100 grep -q '接続待ち' "$work/err" || { echo "tavreld is not waiting" >&2; exit 1; }
measure "waiting for the car unit (--link-tcp)"

{
  echo "61 00 expect=KeepAliveReplyFrame delay=1000 repeat=$((seconds * 3))"
} >"$work/keepalive.txt"
"$sim" --connect "127.0.0.1:$port" --script "$work/keepalive.txt" >"$work/sim.out" 2>&1 </dev/null &
tavrel_pids+=($!)
tavrel_wait 200 grep -q '<リンク完了>' "$work/err" || { echo "no link" >&2; exit 1; }
sleep 2
measure "linked, one keep-alive a second"
