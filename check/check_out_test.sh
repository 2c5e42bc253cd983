#!/usr/bin/env bash
# "tavrel.exe --check --out FILE" under Wine: no Bluetooth radio there (NG bluetooth-radio), a
# COM port bound to a pty (present, opened for a moment and free) and one missing, a value out
# of range named; the report in UTF-8, the exit code 1 for an NG, 2 when no report could be
# written; no settings file written, no copy claimed (a copy started after it runs normally).
# usage: check_out_test.sh <tavrel.exe> <winprobe.exe>
set -u
tavrel=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"
tavrel_window_test 1280x1024 tavrel.exe

tavrel_bind_com 7 "$tavrel_work" || die "no pty pair for COM7"
tavrel_ini '[config]' 'nmea_send_comm1=COM7' 'nmea_send_comm2=COM8' 'position_renew_interval=9' \
  'auto_power_off=0' '[window]' 'left=32' 'top=32'
cp "$ini" "$tavrel_work/ini.before"
report="$tavrel_work/report dir/report.txt"
mkdir -p "$tavrel_work/report dir"

# check <file>: the check to its end; its exit code in $code (read in this shell).
check() {
  timeout -k 5 120 wine "$tavrel" --check --out "$(tavrel_winpath "$(dirname "$1")")\\$(basename "$1")" \
    >"$tavrel_work/check.out" 2>&1 </dev/null
  code=$?
}

check "$report"
expect "exit code with NG lines" "$code" 1
[ -f "$report" ] || die "no report written"
echo "--- the report"
cat "$report"
line() { grep -c -F -x -- "$1" "$report"; }
starts() { grep -c -F -- "$1" "$report"; }
expect "bluetooth-radio" "$(starts 'NG bluetooth-radio: Bluetooth の無線が見つかりません。')" 1
expect "present port" "$(line 'OK nmea-port: COM7 があり、空いています')" 1
expect "missing port" "$(starts 'NG nmea-port: COM8 がありません。')" 1
expect "settings" "$(grep -c '^NG settings: .*tavrel_config.ini の範囲外の値: position_renew_interval。' "$report")" 1
expect "car unit" "$(grep -c '^NG car-unit: ' "$report")" 1
expect "car unit monitor" "$(grep -c '^NG car-unit-monitor: ' "$report")" 1
expect "every line marked with an id" "$(grep -c -v -E '^(OK|NG|--) [a-z-]+: ' "$report")" 0
expect "no link yet" "$(line '-- link: 車載器とはまだつながっていません')" 1
expect "lines" "$(wc -l <"$report")" 11
expect "ids in order" "$(sed -E 's/^.. ([a-z-]+):.*/\1/' "$report" | tr '\n' ' ')" \
  "admin bluetooth-radio car-unit hands-free nmea-port nmea-port car-unit-monitor logon-task power-action settings link "
iconv -f UTF-8 -t UTF-8 "$report" >/dev/null || fail "the report is not UTF-8"
cmp -s "$ini" "$tavrel_work/ini.before" || fail "the check changed the settings file"

# In range again, and only the present port: the settings line turns OK; the radio stays NG.
tavrel_ini '[config]' 'nmea_send_comm1=COM7' 'position_renew_interval=5'
check "$report"
expect "exit code with only the radio NG" "$code" 1
expect "settings in range" "$(grep -c '^OK settings: ' "$report")" 1
expect "one port line" "$(grep -c '^.. nmea-port: ' "$report")" 1

# The report in the language the settings file chooses, as every other text of the program.
tavrel_ini '[config]' 'nmea_send_comm1=COM7' 'position_renew_interval=5' 'language=en'
check "$report"
expect "exit code in English" "$code" 1
expect "English radio line" "$(line 'NG bluetooth-radio: No Bluetooth radio found. Plug in the adapter and check its driver in Device Manager')" 1
expect "English port line" "$(line 'OK nmea-port: COM7 is present and free')" 1
tavrel_ini '[config]' 'nmea_send_comm1=COM7' 'position_renew_interval=5'

# A copy runs: its port is not opened (it is the copy's), only looked up in the serial map,
# where a port driver publishes it; the check says so and still ends.
timeout 60 wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\Serial6' /t REG_SZ /d COM7 /f \
  >/dev/null 2>&1 </dev/null || die "COM7 could not be entered in the serial map"
tavrel_start_program 120 "$tavrel"
probe wait-window 60 >/dev/null || die "the main window did not appear"
check "$report"
expect "port of the running copy" "$(line 'OK nmea-port: COM7 があり、動いている Tavrel が書き込みます')" 1
tavrel_alive "$tavrel_exe_pid" || fail "the running copy ended during the check"

# "--out" without a file: a wrong command line, said in a message box; exit code 2. ("--check"
# alone opens the check window.)
timeout -k 5 120 wine "$tavrel" --check --out >"$tavrel_work/usage.out" 2>&1 </dev/null &
usage=$!
expect "usage text" "$(probe lone-msgbox 60 | tail -1)" "*--check --out ファイル名"
wait $usage
expect "exit code of --check without a file" "$?" 2

# No folder for the report: exit code 2, and a message box that a person closes.
timeout -k 5 120 wine "$tavrel" --check --out 'C:\no\such\folder\report.txt' >"$tavrel_work/nowrite.out" 2>&1 </dev/null &
nowrite=$!
probe lone-msgbox 60 >/dev/null || fail "no message box for a report not written"
wait $nowrite
expect "exit code when no report was written" "$?" 2
probe quit 60 >/dev/null
tavrel_verdict "check --out"
