#!/usr/bin/env bash
# "tavreld --check" against a stand-in bluetoothd and logind on a private system bus: OK
# bluetoothd, the adapter, the paired and trusted car unit named with its address, an untrusted
# one with the command that trusts it, a present and a missing NMEA port, a value out of range,
# the inhibitor asked and let go, the user unit's link, the exit code; without bluetoothd NG
# bluetoothd; beside a running tavreld, which it asks nothing (no new registration, no port
# opened, the service goes on).
# Usage: tavreld_check_test.sh TAVRELD
set -u
tavreld=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"
py=/usr/bin/python3
unset LC_ALL LC_MESSAGES
export LANG=ja_JP.UTF-8  # the report in Japanese where the settings file does not choose

tavrel_temp_work
tavrel_probe_helpers  # expect
work=$tavrel_work
car=/org/bluez/hci0/dev_00_11_22_33_44_55
untrusted=/org/bluez/hci0/dev_0A_0B_0C_0D_0E_0F
devices() {  # devices <Trusted of the car unit>
  cat >"$work/devices.json" <<JSON
{"$untrusted": {"Name": "SPH-DA091", "Address": "0A:0B:0C:0D:0E:0F", "Paired": true},
 "$car": {"Name": "SPH-DA09", "Alias": "SPH-DA09", "Address": "00:11:22:33:44:55", "Paired": true, "Trusted": $1}}
JSON
}

sed "s|@BUS_SOCKET@|$work/bus|" "$here/../bluetooth/testing/system_bus.conf.in" >"$work/bus.conf"
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile >"$work/dbus.log" 2>&1 </dev/null &
tavrel_pids+=($!)
tavrel_wait 100 test -S "$work/bus" || die "no private bus: $(cat "$work/dbus.log")"
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/bus
"$py" "$here/testing/logind_standin.py" "$work/logind.log" >"$work/logind.err" 2>&1 </dev/null &
logind_pid=$!
tavrel_pids+=($logind_pid)
tavrel_wait 100 grep -q 'logind stand-in ready' "$work/logind.log" 2>/dev/null || die "no logind stand-in"
mkfifo "$work/control"
standin_pid=
start_standin() {
  "$py" "$here/../bluetooth/testing/bluez_standin.py" "$work/devices.json" "$work/control" "$work/bluez.log" \
    >>"$work/standin.err" 2>&1 </dev/null &
  standin_pid=$!
  tavrel_pids+=($standin_pid)
  exec 7>"$work/control"
  tavrel_wait 100 grep -q 'stand-in ready' "$work/bluez.log" || die "stand-in: $(cat "$work/standin.err")"
}
stop_standin() {
  kill "$standin_pid"
  tavrel_wait 50 tavrel_gone "$standin_pid"
  exec 7>&-
  rm -f "$work/bluez.log"
}

export XDG_CONFIG_HOME=$work/xdg
ini=$XDG_CONFIG_HOME/tavrel/tavrel_config.ini
mkdir -p "$XDG_CONFIG_HOME/tavrel"
socat PTY,raw,echo=0,link="$work/nmea1" PTY,raw,echo=0,link="$work/read1" 2>/dev/null </dev/null &
tavrel_pids+=($!)
tavrel_wait 100 test -e "$work/read1" || die "socat made no pty"
printf '[config]\nnmea_send_comm1=%s\nnmea_send_comm2=%s\nnmea_tcp_port=0\nrfcomm_channel=40\n' \
  "$work/nmea1" "$work/missing" >"$ini"
cp "$ini" "$work/ini.before"

# check: tavreld --check to its end; the report in $work/report, the exit code in $code.
check() {
  timeout 60 "$tavreld" --check >"$work/report" 2>"$work/check.err" </dev/null
  code=$?
}
has() { grep -c -F -x -- "$1" "$work/report"; }
starts() { grep -c -F -- "$1" "$work/report"; }

devices true
start_standin
check
echo "--- the report"
cat "$work/report"
expect "exit code with NG lines" "$code" 1
expect "bluetoothd" "$(has 'OK bluetoothd: bluetoothd はシステムバスにいます (org.bluez)')" 1
expect "adapter" "$(has 'OK bluetooth-radio: アダプタ hci0 (00:1A:7D:DA:71:13) はオンです')" 1
expect "car unit" "$(has 'OK car-unit: 車載器 SPH-DA09 (00:11:22:33:44:55) はペアリング済みで信頼されています')" 1
expect "present port" "$(has "OK nmea-port: $work/nmea1 があり、書き込めます")" 1
expect "missing port" "$(starts "NG nmea-port: $work/missing がありません。")" 1
expect "feed off" "$(starts '-- gpsd-feed: ')" 1
expect "inhibitor" "$(has 'OK inhibit: logind は走行中のスリープ抑止を認めます')" 1
expect "settings" "$(starts "NG settings: 設定ファイル $ini の範囲外の値: rfcomm_channel。")" 1
expect "unit not enabled" "$(starts 'NG service: ')" 1
expect "ids in order" "$(sed -E 's/^.. ([a-z-]+):.*/\1/' "$work/report" | tr '\n' ' ')" \
  "bluetoothd bluetooth-radio car-unit uinput nmea-port nmea-port gpsd-feed inhibit service settings link "
expect "no link yet" "$(has '-- link: 車載器とはまだつながっていません')" 1
# The inhibitor of a link, sleep and idle, asked once and let go at once.
for n in 1 2; do
  tavrel_wait 50 grep -q "^released $n\$" "$work/logind.log" || fail "lock $n was not let go: $(cat "$work/logind.log")"
done
expect "inhibitors asked" "$(grep '^Inhibit ' "$work/logind.log" | cut -d'|' -f1 | tr '\n' ' ')" "Inhibit sleep Inhibit idle "
cmp -s "$ini" "$work/ini.before" || fail "the check changed the settings file"

# Only the untrusted car unit's record trusted no more: the command that trusts it.
stop_standin
devices false
start_standin
mkdir -p "$XDG_CONFIG_HOME/systemd/user/default.target.wants"
ln -s /usr/lib/systemd/user/tavreld.service "$XDG_CONFIG_HOME/systemd/user/default.target.wants/tavreld.service"
printf '[config]\nnmea_send_comm1=%s\nnmea_tcp_port=10110\nrfcomm_channel=5\n' "$work/nmea1" >"$ini"
check
expect "untrusted car unit" \
  "$(has 'NG car-unit: 車載器 SPH-DA091 (0A:0B:0C:0D:0E:0F) は信頼されていません。bluetoothctl trust 0A:0B:0C:0D:0E:0F を実行してください')" 1
expect "unit enabled" "$(starts 'OK service: ')" 1
expect "settings in range" "$(starts 'OK settings: ')" 1
expect "feed with the gpsd recipe" "$(starts 'OK gpsd-feed: NMEA を TCP 127.0.0.1:10110 で配信します。gpsd には: gpsd tcp://127.0.0.1:10110')" 1
# The UDP feed before the TCP one; the report in the language of the settings file.
cp "$ini" "$work/ini.tcp"
printf '[config]\nnmea_send_comm1=%s\nnmea_udp_port=10111\nnmea_tcp_port=10110\nlanguage=en\nrfcomm_channel=5\n' "$work/nmea1" >"$ini"
check
expect "UDP feed with the gpsd recipe, in English" \
  "$(has 'OK gpsd-feed: NMEA goes out over UDP 127.0.0.1:10111. For gpsd: gpsd udp://127.0.0.1:10111')" 1
expect "English report" "$(starts 'OK service: The user service tavreld is enabled')" 1
cp "$work/ini.tcp" "$ini"

# Beside a running tavreld: it is asked nothing and goes on; its port is not opened again.
"$tavreld" >"$work/tavreld.out" 2>"$work/tavreld.err" </dev/null &
daemon=$!
tavrel_pids+=($daemon)
tavrel_wait 150 grep -q 'RegisterProfile' "$work/bluez.log" || fail "the service did not register"
registrations=$(grep -c RegisterProfile "$work/bluez.log")
check
expect "exit code beside the service" "$code" 1
expect "port beside the service" "$(has "OK nmea-port: $work/nmea1 があり、書き込めます")" 1
tavrel_alive "$daemon" || fail "the service ended during the check"
expect "registrations after the check" "$(grep -c RegisterProfile "$work/bluez.log")" "$registrations"
kill -TERM "$daemon"
tavrel_wait 50 tavrel_gone "$daemon" || fail "the service did not stop"

# logind gone, the desktop session's portal there: the lock the check names is logind's, and the
# portal, which would hide the refusal, is not asked.
kill "$logind_pid"
tavrel_wait 50 tavrel_gone "$logind_pid" || fail "the logind stand-in did not end"
dbus-daemon --config-file=/usr/share/dbus-1/session.conf --address="unix:path=$work/session" --nofork --nopidfile \
  >"$work/session.log" 2>&1 </dev/null &
tavrel_pids+=($!)
tavrel_wait 100 test -S "$work/session" || die "no private session bus: $(cat "$work/session.log")"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/session
"$py" "$here/testing/portal_standin.py" "$work/portal.log" >"$work/portal.err" 2>&1 </dev/null &
tavrel_pids+=($!)
tavrel_wait 100 grep -q 'portal stand-in ready' "$work/portal.log" 2>/dev/null || die "no portal stand-in"
check
expect "logind refusing" "$(starts 'NG inhibit: logind がスリープ抑止を認めません。')" 1
expect "portal not asked" "$(grep -c '^Inhibit' "$work/portal.log")" 0

# No bluetoothd: NG bluetoothd, no adapter, no car unit.
stop_standin
check
expect "exit code without bluetoothd" "$code" 1
expect "no bluetoothd" "$(starts 'NG bluetoothd: bluetoothd が動いていません。')" 1
expect "no adapter" "$(starts 'NG bluetooth-radio: ')" 1
tavrel_verdict "tavreld --check"
