#!/usr/bin/env bash
# The program's end when something other than its user asks, under Wine on an own Xvfb in a
# fresh prefix: "tavrel.exe --quit" from another process (the machine-wide request an installer
# sets) and Restart Manager's WM_QUERYENDSESSION/WM_ENDSESSION with ENDSESSION_CLOSEAPP each end
# the running copy with exit code 0, also while the settings window, the quit prompt, the About
# box or the notification-area menu is open over it; "--quit" with no copy running ends at once
# with 0.
#
# usage: quit_request_test.sh <tavrel.exe> <winprobe.exe>
set -u
tavrel=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"
tavrel_window_test 1024x768 tavrel.exe explorer.exe
tavrel_ini '[config]' auto_power_off=0 diag_log=1

start() {
  tavrel_start_program 300 "$tavrel" --link-tcp "$(tavrel_free_port)"
  probe wait-window 60 wait-text hostLine 'rfcomm ホスト:\t接続待ち...*' 60 >/dev/null || fail "no main window"
}

open_over_window() {  # open_over_window <what>: leaves it open over the main window
  case $1 in
    nothing) ;;
    settings)
      timeout -k 5 90 wine "$tavrel" --settings >/dev/null 2>&1 </dev/null
      probe settings-wait 30 >/dev/null || fail "no settings window" ;;
    prompt) probe prompt-open 30 >/dev/null || fail "no quit prompt" ;;
    about) probe about-open 30 >/dev/null || fail "no About box" ;;
    menu)
      probe tray right menu-rect 30 >/dev/null || fail "no notification-area menu" ;;
  esac
}

echo "== --quit with no copy running"
timeout -k 5 90 wine "$tavrel" --quit >/dev/null 2>&1 </dev/null
expect "exit code of --quit alone" "$?" 0

for what in nothing settings prompt about menu; do
  echo "== --quit from another process, with $what open"
  start
  open_over_window "$what"
  timeout -k 5 90 wine "$tavrel" --quit >"$tavrel_work/quit.out" 2>&1 </dev/null
  expect "exit code of --quit ($what open)" "$?" 0
  ended_within 30
  expect "the copy's exit code ($what open)" "$ended" 0
done

for what in nothing settings prompt; do
  echo "== Restart Manager's close (ENDSESSION_CLOSEAPP), with $what open"
  start
  open_over_window "$what"
  expect "the answer to WM_QUERYENDSESSION ($what open)" "$(probe end-session closeapp)" 1
  ended_within 30
  expect "the copy's exit code after WM_ENDSESSION ($what open)" "$ended" 0
done

grep -q 'quit request: not listened to' "$ini_dir/tavrel.log" && fail "a copy did not listen: $(grep 'quit request' "$ini_dir/tavrel.log")"
tavrel_verdict "the quit request"
