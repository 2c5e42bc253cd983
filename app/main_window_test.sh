#!/usr/bin/env bash
# The main window as a user meets it, under Wine on an own Xvfb in a fresh prefix: start texts,
# notification-area icon, window position saved and read back, Enter and Esc ignored, the
# quit prompt (Cancel, No, Yes), the icon's left click and its "EXIT" menu, the icon added again
# when the shell's notification area is made anew or lost it silently, a second start that
# shows the first window instead, the About box, a prompt end while the car unit is linked,
# a start while a copy in another session holds the machine's single-copy object, and the idle
# window on an old Windows, which No leaves visible. The wiring of what Wine cannot show is
# checked through the window too: posted power and display messages reaching the host and the
# touch target, and Wine's relay trace of the message filter, the display notification and
# the execution state of a link.
#
# usage: main_window_test.sh <tavrel.exe> <winprobe.exe> <carunit-sim.exe>
set -u
tavrel=$1
probe=$2
sim=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"
tavrel_window_test 1280x1024 tavrel.exe tavrel61.exe explorer.exe
# tavrel61.exe is the program on an old Windows: the one program whose version is not the
# prefix's.
tavrel_wine_setting 'AppDefaults\tavrel61.exe' Version win7

tavrel_ini '[config]' auto_power_off=0 diag_log=1 '[window]' left=123 top=77
support_log="$ini_dir/tavrel.log"

# The wiring of the calls that Wine runs without effect, seen in its relay trace of the first
# program: the message filter for the shell's message alone, the console display notification,
# and the execution state held for a link and cleared at its end.
tavrel_wine_setting Debug RelayInclude \
  'user32.ChangeWindowMessageFilterEx;user32.RegisterPowerSettingNotification;kernel32.SetThreadExecutionState;kernelbase.SetThreadExecutionState'

tavrel_pid=
start_tavrel() {  # start_tavrel <exe> <args...>
  timeout -k 5 300 wine "$@" >"$tavrel_work/tavrel.out" 2>&1 </dev/null &
  tavrel_pid=$!
}

# wait_ended <bound in seconds>: prints the seconds the program took to end; fails after the bound.
wait_ended() {
  local start=$(date +%s%N) bound_ns=$(($1 * 1000000000))
  while kill -0 "$tavrel_pid" 2>/dev/null; do
    if [ $(($(date +%s%N) - start)) -gt $bound_ns ]; then
      kill "$tavrel_pid" 2>/dev/null
      echo never
      return 1
    fi
    sleep 0.05
  done
  echo $((($(date +%s%N) - start) / 1000000))
}


port=$(tavrel_free_port) || die "no free port"
echo "== start: the window, its position, its texts and the notification-area icon"
WINEDEBUG=+relay start_tavrel "$tavrel" --link-tcp $port
# The host thread writes its first texts once the dialog's initialisation is over.
out=$(probe wait-window 60 wait-text carUnitLine "車載器:\\t\\t[127.0.0.1:$port]" 30 \
  wait-text hostLine 'rfcomm ホスト:\t接続待ち...*' 30 rect visible text savePositionButton \
  text openIniButton visible resumeButton text detailText tray-icon)
expect_lines start "$out" window "車載器:\\t\\t[127.0.0.1:$port]" 'rfcomm ホスト:\t接続待ち...*' "123 77 *" 1 \
  現在のウインドウ位置を記憶 INIファイルを開く 0 "" 1

echo "== WM_POWERBROADCAST reaches the host (a fresh listening cycle), WM_DISPLAYCHANGE the touch target"
probe power-resume display-change >/dev/null
tavrel_wait 300 grep -q 'host: Windows resumed: a fresh listening cycle' "$support_log" ||
  fail "a resume did not reach the host"
tavrel_wait 300 grep -q 'touch target (displays changed' "$support_log" || fail "a display change did not reach the touch target"

echo "== the window position: saved as top and left, never from far outside the screen"
probe move -1500 200 click savePositionButton sleep 500 >/dev/null
expect "saved left" "$(ini_value left)" -1500
expect "saved top" "$(ini_value top)" 200
probe move -10000 300 click savePositionButton sleep 300 move 100 -10001 click savePositionButton \
  sleep 500 move -1500 200 >/dev/null
expect "left after -10000" "$(ini_value left)" -1500
expect "top after -10001" "$(ini_value top)" 200

echo "== Enter and Esc leave the window open"
out=$(probe key esc key enter click okButton click cancelButton sleep 500 visible)
expect "visible after Enter and Esc" "$out" 1

echo "== the About box from the system menu"
out=$(probe about 10)
expect_lines about "$out" "バージョン情報 Tavrel_host_win" "Tavrel_host_win, Version test 0.10 | 車載器のコンパニオン"

echo "== quit prompt: Cancel changes nothing, No hides, the icon's left click shows again"
out=$(probe close answer cancel 10 sleep 300 visible)
expect_lines cancel "$out" tavrel 'Tavrelを終了しますか？\r\n(いいえでタスクトレイにしまう)\r\n' 1
before=$(probe text hostLine)
out=$(probe close answer no 10 sleep 500 visible tray-icon sleep 1500 text hostLine)
expect_lines no "$out" tavrel '*' 0 1
[ "$(sed -n 5p <<<"$out")" != "$before" ] || fail "the host line stood still while the window was hidden"
out=$(probe tray left sleep 500 visible)
expect "visible after the icon's left click" "$out" 1

echo "== the shell restarts and loses the icon: TaskbarCreated brings it back, and No still hides"
out=$(probe tray-drop tray-icon taskbar-created sleep 500 tray-icon close answer no 10 sleep 500 visible)
expect_lines "icon after TaskbarCreated" "$out" 1 0 1 tavrel '*' 0
expect "visible after the icon's left click" "$(probe tray left sleep 500 visible)" 1

echo "== the shell lost the icon without a word: No asks the shell, adds the icon again and hides"
out=$(probe tray-drop tray-icon close answer no 10 sleep 500 visible tray-icon)
expect_lines "No after a silent loss" "$out" 1 0 tavrel '*' 0 1
expect "visible after the icon's left click" "$(probe tray left sleep 500 visible)" 1

echo "== a second start: it ends with 0 at once and shows the first window, hidden before with No"
out=$(probe close answer no 10 sleep 500 visible)
expect_lines "hidden before the second start" "$out" tavrel '*' 0
second_start=$(date +%s)
timeout -k 5 60 wine "$tavrel" --link-tcp "$(tavrel_free_port)" >"$tavrel_work/second.out" 2>&1 </dev/null
expect "exit code of the second start" "$?" 0
echo "the second start took $(($(date +%s) - second_start)) s"
out=$(probe sleep 500 visible rect)
expect_lines "the first window after the second start" "$out" 1 "-1500 200 *"

echo "== the icon's right click: EXIT (the fourth item) at the bottom-right corner hides the window"
hidden=0
for attempt in 1 2 3; do  # a key can reach the menu before its loop runs: the menu closes unpicked
  out=$(probe tray right menu-rect 10 menu-choose 4 sleep 500 visible)
  expect "menu rectangle" "$(head -1 <<<"$out")" "* 1280 1024"
  [ "$(tail -1 <<<"$out")" = 0 ] && hidden=1 && break
done
[ $hidden = 1 ] || fail "EXIT did not hide the window"
expect "visible after EXIT and a left click" "$(probe tray left sleep 500 visible)" 1

echo "== a link with the car unit simulator, then Yes: the program ends promptly"
timeout -k 5 120 wine "$sim" --connect 127.0.0.1:$port --scenario demo --seconds 0 \
  >"$tavrel_work/sim.out" 2>&1 </dev/null &
sim_pid=$!
out=$(probe wait-text linkLine '\t\t<リンク完了>' 60 wait-text detailText 'BUTTON: *' 60 \
  wait-text hostLine 'rfcomm ホスト:\t[0000:7f000001:ch.*' 10)
expect_lines link "$out" '\t\t<リンク完了>' 'BUTTON: *' 'rfcomm ホスト:\t[0000:7f000001:ch.*'
probe close answer yes 10 >/dev/null
ms=$(wait_ended 30)
echo "ended ${ms} ms after Yes"
# The host thread alone would take 5000 ms if it had to be ended by force: every thread
# stopped by itself when the program ends sooner.
[ "$ms" != never ] && [ "$ms" -lt 4800 ] || fail "the program took ${ms} ms to end during a link"
wait "$sim_pid" 2>/dev/null
grep -q "host closed the connection" "$tavrel_work/sim.out" || fail "the simulator did not see the link end"

echo "== the relay trace of the first program"
relay=$(grep -iE '^[0-9a-f]+:Call (user32|kernel32|kernelbase)\.' "$tavrel_work/tavrel.out")
grep -E 'ChangeWindowMessageFilterEx|RegisterPowerSettingNotification|SetThreadExecutionState' <<<"$relay" | head -20
id=$(probe message-id TaskbarCreated)
grep -qE "ChangeWindowMessageFilterEx\([0-9a-f]+,0*$id,0*1," <<<"$relay" ||
  fail "no message filter for TaskbarCreated ($id) on the window"
# The program's own messages come only from its own elevated copies: none passes UIPI.
allowed=$(grep -oE 'ChangeWindowMessageFilterEx\([0-9a-f]+,[0-9a-f]+,0*1,' <<<"$relay" | grep -cvE ",0*$id,0*1,$")
expect "messages other than TaskbarCreated let through" "$allowed" 0
grep -qE 'RegisterPowerSettingNotification\([0-9a-f]*[1-9a-f][0-9a-f]*,[0-9a-f]+,0+\)' <<<"$relay" ||
  fail "no console display notification for the window"
# ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED for the link, then ES_CONTINUOUS.
states=$(grep -oE 'SetThreadExecutionState\(0*[0-9a-f]+\)' <<<"$relay" | sed -E 's/.*\(0*//; s/\)//' | tr '\n' ' ')
expect "execution states of the link" "$states" "80000003 80000000 "

echo "== next start: the saved position is used"
start_tavrel "$tavrel" --link-tcp "$(tavrel_free_port)"
out=$(probe wait-window 60 wait-text hostLine 'rfcomm ホスト:\t接続待ち...*' 30 rect)
expect "position at the next start" "$(tail -1 <<<"$out")" "-1500 200 *"
probe close answer yes 10 >/dev/null
ms=$(wait_ended 30)
[ "$ms" != never ] && [ "$ms" -lt 4800 ] || fail "the program took ${ms} ms to end while waiting"

echo "== a copy in another session holds the machine's object: a start says so, opens nothing, ends with 0"
timeout -k 5 120 wine "$probe" hold-mutex 'Global\Tavrel.OneCopy' lone-msgbox 60 \
  >"$tavrel_work/holder.out" 2>&1 </dev/null &
holder=$!
tavrel_wait 600 grep -q '^held' "$tavrel_work/holder.out" || fail "the probe holds no mutex"
timeout -k 5 60 wine "$tavrel" --link-tcp "$(tavrel_free_port)" >"$tavrel_work/other.out" 2>&1 </dev/null
expect "exit code of a start beside another session's copy" "$?" 0
timeout 70 tail --pid="$holder" -f /dev/null
expect_lines "the message of a start beside another session's copy" "$(tr -d '\r' <"$tavrel_work/holder.out")" \
  held Tavrel 'Tavrelは別のユーザーのセッションで既に実行されています。'
expect "the window of a start beside another session's copy" "$(probe wait-window 0 2>/dev/null)" ""

echo "== Windows 7: the version message, then an idle window that still quits"
cp "$tavrel" "$tavrel_work/tavrel61.exe"
start_tavrel "$tavrel_work/tavrel61.exe" --link-tcp "$(tavrel_free_port)"
out=$(probe wait-window 60 msgbox 30 sleep 1500 visible text carUnitLine text hostLine text linkLine tray-icon)
expect_lines "old Windows" "$out" window tavrel61 "Windows 8以降のOSが必要です" 1 \
  '車載器:\t\t見つかりません' 'rfcomm ホスト:\tなし' "" 0
# Without an icon nothing could bring a hidden window back: No leaves it where it is.
out=$(probe close answer no 10 sleep 500 visible)
expect_lines "No on the idle window" "$out" tavrel61 '*' 1
probe close answer yes 10 >/dev/null
ms=$(wait_ended 30)
[ "$ms" != never ] || fail "the idle window did not quit"

if [ $failures -gt 0 ]; then
  echo "--- tavrel output"; cat "$tavrel_work/tavrel.out"
fi
tavrel_verdict "main window"
