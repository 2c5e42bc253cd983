#!/usr/bin/env bash
# Start at logon under Wine on an own Xvfb in a fresh prefix: "--autostart on" twice makes one
# task file without a window or a settings file, the notification-area menu shows the item
# checked and switches the task off and on, a copy elsewhere registers itself while this one
# runs and this copy's menu then shows the item unchecked and registers itself again, "--autostart off" twice removes it, and a usage
# error and a Task Scheduler that cannot start each show their message and end non-zero.
#
# usage: autostart_test.sh <tavrel.exe> <winprobe.exe>
set -u
tavrel=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"
tavrel_window_test 1280x1024 tavrel.exe explorer.exe

task_file="$WINEPREFIX/drive_c/windows/system32/tasks/Tavrel"
task_exists() { [ -f "$task_file" ]; }
task_gone() { [ ! -e "$task_file" ]; }

# autostart <value>: runs "tavrel.exe --autostart <value>" to its end and prints its exit code.
# The main dialog would wait for a user and a message box for its OK: either one would keep the
# program from ending inside the bound.
autostart() {
  timeout -k 5 90 wine "$tavrel" --autostart "$1" >"$tavrel_work/autostart.out" 2>&1 </dev/null
  echo $?
}

tavrel_pid=
start_tavrel() {  # start_tavrel <args...>
  timeout -k 5 300 wine "$tavrel" "$@" >"$tavrel_work/tavrel.out" 2>&1 </dev/null &
  tavrel_pid=$!
}

# ended_with <bound in seconds>: $ended is the exit code of the program started last, "never"
# after the bound. Not for $(...): a subshell cannot wait for this shell's child, and its exit
# code would be lost whenever the program ends after the subshell began.
ended_with() {
  local start=$(date +%s)
  while kill -0 "$tavrel_pid" 2>/dev/null; do
    if [ $(($(date +%s) - start)) -gt "$1" ]; then
      kill "$tavrel_pid" 2>/dev/null
      ended=never
      return 1
    fi
    sleep 0.1
  done
  wait "$tavrel_pid"
  ended=$?
}

echo "== --autostart on, twice: one task, no window, no settings file"
for attempt in 1 2; do
  expect "exit code of on ($attempt)" "$(autostart on)" 0
  task_exists || fail "no task file after on ($attempt)"
done
[ -e "$ini" ] && fail "the command made the settings file: it went on to the main dialog"
xml=$(tr -d '\r' <"$task_file" 2>/dev/null)
for wanted in '<ExecutionTimeLimit>PT0S</ExecutionTimeLimit>' \
  '<MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>' \
  '<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>' \
  '<StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>' '<Priority>4</Priority>'; do
  grep -qF "$wanted" <<<"$xml" || fail "the task file lacks $wanted"
done
# Wine 8 reads no triggers, principal or actions from a task's XML, so its task file keeps only
# the settings; autostart_tests checks those parts of the text Tavrel hands over.
missing=
for part in LogonTrigger HighestAvailable tavrel.exe; do grep -qF "$part" <<<"$xml" || missing+=" $part"; done
[ -n "$missing" ] && echo "note: Wine's task file leaves out:$missing"

echo "== the notification-area menu: the item is checked while the task exists and switches it"
port=47281
start_tavrel --link-tcp $port
out=$(probe wait-window 60 wait-text hostLine 'rfcomm ホスト:\t接続待ち...*' 30)
expect "main window" "$(head -1 <<<"$out")" window
# The item's check mark is read from the screen: under Wine another process cannot read a
# menu's items. Lines: the autostart item, the settings item, the check item, then EXIT; 1 for
# a check mark.
# menu_pick <item> <state test>: opens the menu, prints its check marks, picks the item; again
# (a key can reach the menu before its loop runs, and the menu closes unpicked) until the state
# test holds.
menu_pick() {
  local attempt items
  for attempt in 1 2 3; do
    items=$(probe tray right menu-checks 10 4 menu-choose "$1" sleep 300)
    tavrel_wait 50 "$2" && break
  done
  echo "$items"
  "$2"
}
items=$(menu_pick 1 task_gone) || fail "the menu item did not remove the task"
expect "marks with the task" "$(tr '\n' ' ' <<<"$items")" "1 0 0 0 "
items=$(menu_pick 1 task_exists) || fail "the menu item did not register the task"
expect "marks without the task" "$(tr '\n' ' ' <<<"$items")" "0 0 0 0 "
items=$(probe tray right menu-checks 10 4 menu-close)
expect "marks with the task registered from the menu" "$(tr '\n' ' ' <<<"$items")" "1 0 0 0 "

echo "== a copy elsewhere registers itself while this one runs: unchecked here, and picking registers this copy"
# In the prefix's C:, not under /tmp: the trust check walks to the volume's root, and Wine shows
# the world-writable /tmp as writable for Everyone.
elsewhere="$WINEPREFIX/drive_c/elsewhere"
mkdir -p "$elsewhere"
cp "$tavrel" "$elsewhere/tavrel.exe"
timeout -k 5 90 wine "$elsewhere/tavrel.exe" --autostart on >"$tavrel_work/autostart.out" 2>&1 </dev/null
expect "exit code of on from a copy elsewhere while this one runs" "$?" 0
# The mark is read ahead: the first opening shows the last state known and reads it afresh.
probe tray right menu-checks 10 4 menu-close sleep 1000 >/dev/null
items=$(probe tray right menu-checks 10 4 menu-close)
expect "marks with the task of another copy" "$(tr '\n' ' ' <<<"$items")" "0 0 0 0 "
picked=0
for attempt in 1 2 3; do  # as above: a pick can be lost before the menu's loop runs
  probe tray right menu-checks 10 4 menu-choose 1 sleep 500 >/dev/null
  items=$(probe tray right menu-checks 10 4 menu-close)
  [ "$(tr '\n' ' ' <<<"$items")" = "1 0 0 0 " ] && picked=1 && break
done
[ $picked = 1 ] || fail "picking the item did not make the task start this copy: $items"
task_exists || fail "picking the item removed the task of another copy"
probe quit 30 >/dev/null || fail "the main window did not quit"
ended_with 30
expect "end of the window" "$ended" 0

echo "== --autostart off, twice: the task goes, and no task is no failure"
for attempt in 1 2; do
  expect "exit code of off ($attempt)" "$(autostart off)" 0
  task_gone || fail "the task file stays after off ($attempt)"
done

echo "== a usage error: the message, exit code 2"
start_tavrel --autostart maybe
out=$(probe lone-msgbox 60)
expect "usage caption" "$(sed -n 1p <<<"$out")" Tavrel
expect "usage text" "$(sed -n 2p <<<"$out")" 'コマンドラインが正しくありません。\r\n使い方: tavrel.exe --autostart on または off'
ended_with 30
expect "usage exit code" "$ended" 2
task_gone || fail "a usage error registered the task"

echo "== no task service: the message with its code, exit code 1"
timeout 60 wine reg add 'HKLM\System\CurrentControlSet\Services\Schedule' /v Start /t REG_DWORD /d 4 /f \
  >/dev/null 2>&1 </dev/null
tavrel_restart_wineserver
start_tavrel --autostart on
out=$(probe lone-msgbox 60)
expect "failure caption" "$(sed -n 1p <<<"$out")" Tavrel
expect "failure text" "$(sed -n 2p <<<"$out")" '自動起動の登録に失敗しました。\r\n*'
[[ "$(sed -n 2p <<<"$out")" =~ \(0x8[0-9A-F]{7}\)$ ]] || fail "the failure message has no code: $out"
ended_with 30
expect "failure exit code" "$ended" 1
task_gone || fail "a task file appeared without the task service"

if [ $failures -gt 0 ]; then
  echo "--- tavrel output"; cat "$tavrel_work/tavrel.out" "$tavrel_work/autostart.out"
fi
tavrel_verdict "start at logon"
