#!/usr/bin/env bash
# The check window under Wine on an own Xvfb in a fresh prefix: "tavrel.exe --check" with no copy
# running starts the program with the window open, with a copy running opens it there and ends
# with 0; the list holds the check's lines (NG bluetooth-radio under Wine; the NMEA port the
# writers hold is not opened, the one they found missing is NG), the run button waits while a run
# goes on, Enter and the button run again, the copy button puts the report's text on the
# clipboard, the log folder button opens the settings file's folder, Esc closes, closing during
# a run harms nothing, the touch check's button opens the touch check; the tray
# menu's third item opens it, the settings window does not open over it, a change of DPI
# (per-monitor v1) moves the window to the suggested rectangle and scales its controls, and the
# quit request ends the program with it and the touch check open. Screenshots of the window at
# 96 and 144 DPI are left for a person to look at.
#
# usage: check_window_test.sh <tavrel.exe> <winprobe.exe> <screenshot folder>
set -u
tavrel=$1
probe=$2
shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"
tavrel_window_test 1280x1024 tavrel.exe explorer.exe
mkdir -p "$shots"

# COM5 is there and the writer holds it; COM6 is a name Windows knows whose device the writer
# cannot use (Wine opens /dev/null, which takes no serial settings): only the writer can tell.
tavrel_bind_com 5 "$tavrel_work" || die "no COM5"
mkdir -p "$WINEPREFIX/dosdevices"
ln -sfn /dev/null "$WINEPREFIX/dosdevices/com6"
tavrel_links+=("$WINEPREFIX/dosdevices/com6")
# Both in the serial map, as a driver enters its ports (Wine does so only for the ttys it finds
# when the prefix boots): the check finds a port there without opening it.
for n in 5 6; do
  timeout 60 wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v "\\Device\\Serial$n" /t REG_SZ /d COM$n /f \
    >/dev/null 2>&1 </dev/null || die "COM$n could not be entered in the serial map"
done
tavrel_ini '[config]' nmea_send_comm1=COM5 nmea_send_comm2=COM6 auto_power_off=0 diag_log=1

# screenshot <png>: the check window, cut from the screen.
screenshot() {
  local l t r b
  read -r l t r b < <(probe check-rect)
  import -window root "$tavrel_work/screen.png" 2>/dev/null &&
    convert "$tavrel_work/screen.png" -crop "$((r - l))x$((b - t))+$l+$t" +repage "$1"
}

port=$(tavrel_free_port) || die "no free port"
echo "== --check with no copy running: the program starts with the window open"
tavrel_start_program 400 "$tavrel" --check --link-tcp "$port"
expect "caption" "$(probe check-wait 60)" "Tavrel の診断"
probe wait-window 60 >/dev/null || fail "no main window behind the check window"
done_text=$(probe check-done 120) || die "the check did not end"
expect "the status line after the run" "$done_text" "NG の項目: *"
rows=$(probe check-rows)
echo "$rows"
grep -qx 'NG bluetooth-radio: .*' <<<"$rows" || fail "no NG bluetooth-radio line: [$rows]"
grep -qx 'OK nmea-port: COM5 があり、動いている Tavrel が書き込みます' <<<"$rows" ||
  fail "the port the writer holds is not shown as Tavrel's: [$rows]"
grep -qx 'NG nmea-port: COM6 がありません。.*' <<<"$rows" ||
  fail "the port the writer found missing is not NG: [$rows]"
expect "rows" "$(wc -l <<<"$rows")" "$(grep -c . <<<"$rows")"
ng=$(grep -c '^NG ' <<<"$rows")
expect "the status line counts the NG lines" "$done_text" "NG の項目: $ng (全 $(wc -l <<<"$rows") 項目)"
expect "the selected line's whole text" "$(probe check-text checkDetail)" "$(grep -m1 '^NG ' <<<"$rows")"
expect "the touch check button" "$(probe check-enabled touchButton)" 1
expect "Enter runs again" "$(probe check-default runButton)" 1
screenshot "$shots/check-window-96.png" || fail "no screenshot at 96 DPI"

echo "== the copy button: the report's text on the clipboard"
probe clipboard-clear >/dev/null
out=$(probe check-click copyButton sleep 500 check-text checkStatus clipboard)
expect "the status line after the copy" "$(head -1 <<<"$out")" "結果をクリップボードにコピーしました"
expect "the clipboard" "$(tail -1 <<<"$out")" "$(sed 's/$/\\r\\n/' <<<"$rows" | tr -d '\n')"

echo "== run again, by the button and by Enter: the run button waits meanwhile"
# The copy's word in the status line, which only a run replaces. The press returns once the
# window has handled it, long before the check can end: the button is disabled, Enter closes and
# the focus waits in the list.
out=$(probe check-click copyButton sleep 300 check-press runButton check-text checkStatus \
  check-enabled runButton check-default cancelButton check-focus)
expect_lines "during the run" "$out" '診断中...' 0 1 1201
expect "the run after the button" "$(probe check-done 120)" "NG の項目: *"
expect "rows after the button" "$(probe check-rows | sed 's/: .*//')" "$(sed 's/: .*//' <<<"$rows")"
# Enter's key is posted, and read by the window's loop.
out=$(probe check-click copyButton sleep 300 check-key enter sleep 500 check-text checkStatus)
[[ "$out" == '診断中...' || "$out" == 'NG の項目: '* ]] || fail "Enter did not run the check again: [$out]"
expect "the run after Enter" "$(probe check-done 120)" "NG の項目: *"

echo "== the log folder button: the shell opens the settings file's folder (a window named after it)"
folder_windows() { probe window-titles | grep -cx Tavrel; }  # the main window's caption too
expect "windows captioned Tavrel before" "$(folder_windows)" 1
probe check-click logFolderButton >/dev/null
folder_opened() { [ "$(folder_windows)" = 2 ]; }
tavrel_wait 30 folder_opened || fail "no window of the folder Tavrel: $(probe window-titles | tr '\n' '|')"

echo "== Esc closes, also while a run goes on; the copy goes on unharmed"
probe check-key esc check-gone 10 >/dev/null || fail "Esc did not close the window"
timeout -k 5 90 wine "$tavrel" --check >"$tavrel_work/second.out" 2>&1 </dev/null
expect "exit code of --check with a copy running" "$?" 0
expect "caption" "$(probe check-wait 30)" "Tavrel の診断"
probe check-key esc check-gone 10 >/dev/null || fail "Esc during the run did not close the window"
probe sleep 3000 wait-window 5 >/dev/null || fail "the copy did not survive a run that outlived its window"
tavrel_alive "$tavrel_exe_pid" || fail "the copy ended"

echo "== the tray menu's third item; the settings window does not open over it"
opened=0
for attempt in 1 2 3; do  # a key can reach the menu before its loop runs: the menu closes unpicked
  probe tray right menu-rect 10 menu-choose 3 >/dev/null
  probe check-wait 10 >/dev/null && opened=1 && break
done
[ $opened = 1 ] || die "the tray menu's 診断... did not open the window"
timeout -k 5 90 wine "$tavrel" --settings >/dev/null 2>&1 </dev/null
probe sleep 2000 settings-wait 1 >/dev/null 2>&1 && fail "the settings window opened over the check window"
probe check-wait 1 >/dev/null || fail "the check window went"

echo "== WM_DPICHANGED (per-monitor v1): the suggested rectangle, the controls in proportion"
read -r w96 h96 < <(probe check-size runButton)
suggested=$(probe check-dpi runButton 144)
expect "the window after a move to 144 DPI" "$(probe check-rect)" "$suggested"
expect "the run button at 144 DPI" "$(probe check-size runButton)" "$((w96 * 3 / 2)) $((h96 * 3 / 2))"
probe check-dpi runButton 96 >/dev/null
expect "the run button back at 96 DPI" "$(probe check-size runButton)" "$w96 $h96"

echo "== the touch check button opens the touch check over the car unit's monitor"
probe check-click touchButton >/dev/null
touch_open() { probe window-titles | grep -qx 'Tavrel のタッチ確認'; }
tavrel_wait 300 touch_open || fail "no touch check: $(probe window-titles | tr '\n' '|')"

echo "== the quit request with the window and the touch check open ends the program"
timeout -k 5 90 wine "$tavrel" --quit >"$tavrel_work/quit.out" 2>&1 </dev/null
expect "exit code of --quit" "$?" 0
ended_within 30
expect "the copy's exit code" "$ended" 0

echo "== at 144 DPI: the window laid out about 1.5 times as large"
read -r l t r b < <(identify -format '%w %h\n' "$shots/check-window-96.png" | sed 's/^/0 0 /')
w96=$r h96=$b
timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1 </dev/null
tavrel_restart_wineserver
tavrel_start_program 400 "$tavrel" --check --link-tcp "$port"
probe check-wait 60 check-done 120 >/dev/null || die "no check window at 144 DPI"
read -r l t r b < <(probe check-rect)
echo "size at 96: $w96 x $h96, at 144: $((r - l)) x $((b - t))"
python3 -c "import sys; sys.exit(not 1.35 <= $((r - l)) / $w96 <= 1.65 and 1.35 <= $((b - t)) / $h96 <= 1.65)" ||
  fail "the window at 144 DPI is not about 1.5 times its size at 96"
screenshot "$shots/check-window-144.png" || fail "no screenshot at 144 DPI"
probe check-key esc check-gone 10 quit 60 >/dev/null || fail "Tavrel did not quit"

tavrel_verdict "check window"
