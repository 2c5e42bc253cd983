#!/usr/bin/env bash
# The settings window under Wine on an own Xvfb in a fresh prefix: "--settings" opens it in the
# running copy and the second start ends with 0; the port boxes list the prefix's COM ports and
# mark a missing named port; Cancel and an unchanged OK leave the file's bytes as they were; a
# chord pressed in the MENU box reaches the file (that line alone changes) and the next menu
# press of the car unit sends it at once (a key hook sees the new keys); a file edited by hand
# while the window is open is not overwritten; the IME is turned off for the two chord boxes
# (the relay trace) and VK_PROCESSKEY records nothing; a key that needs a restart is named, the
# restart button becomes the default button (Enter restarts), a change of DPI (per-monitor v1)
# moves the window to the suggested rectangle and scales its controls, and
# "今すぐ再起動" starts a new copy after the old one has ended. A screenshot of the window is
# left in the build folder for a person to look at.
#
# usage: settings_window_test.sh <tavrel.exe> <winprobe.exe> <carunit-sim.exe> <keyhook.exe> <screenshot.png>
set -u
tavrel=$1
probe=$2
sim=$3
keyhook=$4
shot=$5
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"
tavrel_window_test 1280x1024 tavrel.exe explorer.exe

mkdir -p "$ini_dir"
tavrel_bind_com 5 "$tavrel_work" || die "no COM5"
# Windows lists a present port in its serial map; Wine fills that map only for the ttys it finds
# when the prefix boots, so the pty bound since is entered as a driver would enter it.
timeout 60 wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\Serial4' /t REG_SZ /d COM5 /f \
  >/dev/null 2>&1 </dev/null || die "COM5 could not be entered in the serial map"
# A file as a user may have it: comments, an unknown key, a port that is not there, CR LF.
printf '%s\r\n' ';edited by hand' '[config]' 'nmea_send_comm1=COM5' 'nmea_send_comm2=CNCA9' 'my_own_key=1' \
  'menu_btn= 0111007A' 'back_btn= 0111007B' '' '[window]' 'top=40' 'left=40' >"$ini"
cp "$ini" "$tavrel_work/before.ini"
same_bytes() { cmp -s "$ini" "$tavrel_work/before.ini"; }

port=$(tavrel_free_port) || die "no free port"
# The chord boxes' input context, seen in Wine's relay trace (Wine has no Japanese IME).
tavrel_wine_setting Debug RelayInclude 'imm32.ImmAssociateContextEx'
WINEDEBUG=+relay tavrel_start_program 400 "$tavrel" --link-tcp "$port"
probe wait-window 60 >/dev/null || die "no main window"

echo "== --settings: the running copy opens the window, the second start ends with 0"
timeout -k 5 90 wine "$tavrel" --settings >"$tavrel_work/second.out" 2>&1 </dev/null
expect "exit code of the second start" "$?" 0
expect "caption" "$(probe settings-wait 30)" "Tavrel の設定"

echo "== the port boxes: the prefix's COM ports, the missing named port marked"
items=$(probe settings-items comm1Box)
grep -qx 'COM5*' <<<"$items" || fail "COM5 is not listed: [$items]"
grep -q '^COM1' <<<"$items" || fail "COM1 is not listed: [$items]"
expect "the first port as the file names it" "$(probe settings-text comm1Box)" COM5
grep -qx 'CNCA9 (見つかりません)' <<<"$(probe settings-items comm2Box)" || fail "CNCA9 is not marked as missing"

tavrel_screenshot_settings() {
  local l t r b
  read -r l t r b < <(probe settings-rect)
  import -window root "$tavrel_work/screen.png" 2>/dev/null &&
    convert "$tavrel_work/screen.png" -crop "$((r - l))x$((b - t))+$l+$t" +repage "$shot"
}
tavrel_screenshot_settings || fail "no screenshot"

echo "== Cancel, then an unchanged OK (from the tray menu's second item): the file as it was"
probe settings-click cancelButton settings-gone 10 >/dev/null || fail "Cancel did not close the window"
same_bytes || fail "Cancel changed the file"
opened=0
for attempt in 1 2 3; do  # a key can reach the menu before its loop runs: the menu closes unpicked
  probe tray right menu-rect 10 menu-choose 2 >/dev/null
  probe settings-wait 10 >/dev/null && opened=1 && break
done
[ $opened = 1 ] || die "the tray menu's 設定... did not open the window"
probe settings-click okButton settings-gone 10 >/dev/null || fail "OK did not close the window"
same_bytes || fail "an unchanged OK rewrote the file"

echo "== a chord pressed in the MENU box: the file's one line, and the next menu press sends it"
timeout -k 5 90 wine "$tavrel" --settings >/dev/null 2>&1 </dev/null
probe settings-wait 30 >/dev/null || die "no settings window"
# What a key typed with the IME on arrives as, VK_PROCESSKEY, is no chord key.
chord_before=$(probe settings-text menuBox)
probe settings-chord menuBox 229 >/dev/null || fail "VK_PROCESSKEY could not be pressed"
expect "the MENU box after VK_PROCESSKEY" "$(probe sleep 500 settings-text menuBox)" "$chord_before"
# The IME is off for both chord boxes of this window (the program's own calls, from its image
# at 0x14xxxxxxx; two for each time the window opened), and for nothing else.
ime=$(grep -E '^[0-9a-f]+:Call imm32\.ImmAssociateContextEx\(' "$tavrel_work/tavrel.err" | grep -E 'ret=14[0-9a-f]{7}$' |
  sed -E 's/.*ImmAssociateContextEx\(0*([0-9a-f]+),([0-9a-f]+),([0-9a-f]+)\).*/\1 \2 \3/')
expect "the last two boxes whose IME is turned off" "$(tail -2 <<<"$ime" | sed -E 's/ 0+ 0+$/ off/' | paste -sd' ')" \
  "$(probe settings-hwnd menuBox) off $(probe settings-hwnd backBox) off"
expect "calls with other arguments" "$(grep -cvE ' 0+ 0+$' <<<"$ime")" 0
probe settings-chord menuBox ctrl+alt+121 >/dev/null || fail "the chord could not be pressed"
expect "the MENU box" "$(probe sleep 500 settings-text menuBox)" "Ctrl+Alt+F10"
probe settings-click okButton settings-gone 10 >/dev/null || fail "OK did not close the window"
changed=$(diff <(tr -d '\r' <"$tavrel_work/before.ini") <(tr -d '\r' <"$ini") | grep '^[<>]')
expect_lines "the file's changed lines" "$changed" "< menu_btn= 0111007A" "> menu_btn= 01100079"
tr -d '\r' <"$ini" | grep -q ';edited by hand' && [ "$(tail -c 2 "$ini" | od -An -c | tr -d ' ')" = '\r\n' ] ||
  fail "the comment or the CR LF line ends were lost"

tavrel_start_keyhook "$keyhook" "$tavrel_work/keys.txt" 120 || die "keyhook"
printf '%s\n' '41 02 01 01' '41 02 01 FF delay=100' '61 00 expect=KeepAliveReplyFrame' >"$tavrel_work/menu.txt"
timeout -k 5 120 wine "$sim" --connect "127.0.0.1:$port" --script "$(tavrel_winpath "$tavrel_work/menu.txt")" \
  >"$tavrel_work/sim.log" 2>&1 </dev/null
expect "carunit-sim" "$?" 0
tavrel_wait 100 grep -q '^vk=79 .*up=1' "$tavrel_work/keys.txt"
keys=$(grep '^vk=' "$tavrel_work/keys.txt" | sed -E 's/ scan=.*up=([01]).*/ up=\1/' | tr '\n' ' ')
expect "the menu chord the key hook saw" "$keys" "vk=A4 up=0 vk=A2 up=0 vk=79 up=0 vk=79 up=1 vk=A2 up=1 vk=A4 up=1 "

echo "== the UDP port box: its one line in the file"
timeout -k 5 90 wine "$tavrel" --settings >/dev/null 2>&1 </dev/null
probe settings-wait 30 >/dev/null || die "no settings window"
expect "the UDP port box of a file without the key" "$(probe settings-text udpPortBox)" 0
probe settings-set udpPortBox 10110 settings-click okButton settings-gone 10 >/dev/null || fail "OK did not close the window"
expect "nmea_udp_port in the file" "$(ini_value nmea_udp_port)" 10110

echo "== edited by hand while the window is open: not overwritten, reloaded on Yes"
timeout -k 5 90 wine "$tavrel" --settings >/dev/null 2>&1 </dev/null
probe settings-wait 30 >/dev/null || die "no settings window"
printf 'by_hand=1\r\n' >>"$ini"
cp "$ini" "$tavrel_work/by-hand.ini"
out=$(probe settings-set leftBox 60 settings-click okButton settings-msgbox 20 yes)
expect "the question" "$(sed -n 2p <<<"$out")" "設定ファイルがこのウインドウを開いた後に変更されました。*"
cmp -s "$ini" "$tavrel_work/by-hand.ini" || fail "the file edited by hand was overwritten"
expect "the left box after reloading" "$(probe settings-text leftBox)" 40

echo "== WM_DPICHANGED (per-monitor v1: Windows 8.1, 10 before 1703): the suggested rectangle, the controls in proportion"
read -r w96 h96 < <(probe settings-size okButton)
suggested=$(probe settings-dpi okButton 144)
expect "the window after a move to 144 DPI" "$(probe settings-rect)" "$suggested"
read -r w144 h144 < <(probe settings-size okButton)
expect "the OK button at 144 DPI" "$w144 $h144" "$((w96 * 3 / 2)) $((h96 * 3 / 2))"
probe settings-dpi okButton 96 >/dev/null
expect "the OK button back at 96 DPI" "$(probe settings-size okButton)" "$w96 $h96"

echo "== a key that needs a restart: named, and 今すぐ再起動 starts a new copy"
out=$(probe settings-check diagLogBox 1 settings-click okButton sleep 1000 settings-text noticeText \
  settings-visible restartButton settings-default restartButton settings-default okButton)
expect_lines "after OK" "$out" "保存しました。再起動すると有効になる設定: diag_log" 1 1 0
expect "diag_log in the file" "$(tr -d '\r' <"$ini" | grep -c '^diag_log=1$')" 1
old_pid=$tavrel_exe_pid
probe settings-click restartButton >/dev/null
tavrel_wait 300 tavrel_gone "$old_pid" || fail "the old copy did not end"
probe wait-window 60 >/dev/null || fail "no new copy after the restart"
tavrel_wait 100 test -s "$ini_dir/tavrel.log" || fail "the new copy did not start with the support log"

probe quit 60 >/dev/null || fail "Tavrel did not quit"
tavrel_verdict "settings window"
