#!/usr/bin/env bash
# tavreld through a stand-in bluetoothd on a private system bus, as strict as the real one (it
# keeps its own copy of each descriptor, and asks an agent it does not have unless the profile
# says RequireAuthorization=false), and a stand-in logind: READY=1 at once with no bluetoothd
# and no car unit; bt_authenticate=0 registered without authentication; the car unit found
# among the devices, the profile registered as bluetoothd expects it, strangers and bad
# descriptors refused without a byte sent and ended on the car unit's side, a caller that is
# not bluetoothd refused, a linked session of carunit-sim through a socket pair (NMEA on two
# ptys) with logind's two inhibitors (sleep, idle) and the desktop portal's (suspend|idle, on a
# private session bus) held from its start to its end, registering again after the
# link, RequestDisconnection ending every descriptor of the device, Release, a restart of
# bluetoothd, and SIGTERM.
# Usage: tavreld_bluez_test.sh TAVRELD CARUNIT_SIM
set -u
tavreld=$1
sim=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"
unset LC_ALL LC_MESSAGES
export LANG=ja_JP.UTF-8  # the checks' language; tavreld reads the variable only
py=/usr/bin/python3  # Debian's, which has python3-dbus and python3-gi

tavrel_temp_work
work=$tavrel_work
daemon_pid=
standin_pid=

car=/org/bluez/hci0/dev_00_11_22_33_44_55
phone=/org/bluez/hci0/dev_66_77_88_99_AA_BB
unpaired=/org/bluez/hci0/dev_12_34_56_78_9A_BC
slow=/org/bluez/hci0/dev_0A_0B_0C_0D_0E_0F
unlisted=/org/bluez/hci0/dev_DE_AD_BE_EF_00_01
cat >"$work/devices.json" <<JSON
{"$phone": {"Name": "Phone", "Alias": "Phone", "Address": "66:77:88:99:AA:BB", "Paired": true},
 "$unpaired": {"Name": "SPH-DA99 X", "Address": "12:34:56:78:9A:BC", "Paired": false},
 "$car": {"Name": "SPH-DA09", "Alias": "SPH-DA09", "Address": "00:11:22:33:44:55", "Paired": true, "Trusted": true,
          "UUIDs": ["0000110b-0000-1000-8000-00805f9b34fb"], "RSSI": -40},
 "$slow": {"Name": "SPH-DA091", "Address": "0A:0B:0C:0D:0E:0F", "Paired": true, "Slow": true}}
JSON

# The private system bus.
sed "s|@BUS_SOCKET@|$work/bus|" "$here/../bluetooth/testing/system_bus.conf.in" >"$work/bus.conf"
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile >"$work/dbus.log" 2>&1 </dev/null &
tavrel_pids+=($!)
tavrel_wait 100 test -S "$work/bus" || { echo "no private bus: $(cat "$work/dbus.log")" >&2; exit 1; }
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/bus

# The private session bus, with the desktop's Inhibit portal.
dbus-daemon --config-file=/usr/share/dbus-1/session.conf --address="unix:path=$work/session" --nofork --nopidfile \
  >"$work/session.log" 2>&1 </dev/null &
tavrel_pids+=($!)
tavrel_wait 100 test -S "$work/session" || { echo "no private session bus: $(cat "$work/session.log")" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/session
"$py" "$here/testing/portal_standin.py" "$work/portal.log" >"$work/portal.err" 2>&1 </dev/null &
tavrel_pids+=($!)
tavrel_wait 100 grep -q 'portal stand-in ready' "$work/portal.log" 2>/dev/null || fail "no portal stand-in: $(cat "$work/portal.err")"

mkfifo "$work/control"
"$py" "$here/testing/logind_standin.py" "$work/logind.log" >"$work/logind.err" 2>&1 </dev/null &
tavrel_pids+=($!)
tavrel_wait 100 grep -q 'logind stand-in ready' "$work/logind.log" 2>/dev/null || fail "no logind stand-in: $(cat "$work/logind.err")"
start_standin() {
  "$py" "$here/../bluetooth/testing/bluez_standin.py" "$work/devices.json" "$work/control" "$work/bluez.log" \
    >>"$work/standin.err" 2>&1 </dev/null &
  standin_pid=$!
  tavrel_pids+=($standin_pid)
  exec 7>"$work/control"  # keeps the FIFO open between commands
}
say() { echo "$*" >&7; }
count() { grep -c "$1" "$work/bluez.log" 2>/dev/null; }
# stop_standin: bluetoothd goes away; its log is kept aside.
stop_standin() {
  kill "$standin_pid"
  tavrel_wait 50 tavrel_gone "$standin_pid"
  exec 7>&-
  cat "$work/bluez.log" >>"$work/bluez.log.old" 2>/dev/null
  rm -f "$work/bluez.log"
}
# start_tavreld: with a notify socket of its own; stop_tavreld: SIGTERM, exit code 0 within 5 s.
start_tavreld() {
  rm -f "$work/notify.sock" "$work/notify.log"
  "$py" "$here/testing/notify_socket.py" "$work/notify.sock" "$work/notify.log" </dev/null &
  tavrel_pids+=($!)
  tavrel_wait 100 test -S "$work/notify.sock" || fail "no notify socket"
  NOTIFY_SOCKET=$work/notify.sock "$tavreld" >>"$work/tavreld.out" 2>>"$work/tavreld.err" </dev/null &
  daemon_pid=$!
  tavrel_pids+=($daemon_pid)
}
stop_tavreld() {
  kill -TERM "$daemon_pid"
  local rc=
  if tavrel_wait 50 tavrel_gone "$daemon_pid"; then
    wait "$daemon_pid"
    rc=$?
  fi
  daemon_pid=
  [ "$rc" = 0 ] || fail "$1: SIGTERM: exit code ${rc:-none} within 5 s"
}
status() { grep '^STATUS=' "$work/notify.log" | tail -1; }
status_has() { status | grep -qF "$1"; }

export XDG_CONFIG_HOME=$work/xdg
mkdir -p "$XDG_CONFIG_HOME/tavrel"
for n in 1 2; do
  socat PTY,raw,echo=0,link="$work/nmea$n" PTY,raw,echo=0,link="$work/read$n" 2>/dev/null </dev/null &
  tavrel_pids+=($!)
done
tavrel_wait 100 test -e "$work/read1" -a -e "$work/read2" || fail "socat made no ptys"
for n in 1 2; do
  cat "$work/read$n" >"$work/nmea$n.txt" 2>/dev/null &
  tavrel_pids+=($!)
done
registration() {  # registration <RequireAuthentication>: the stand-in's line for tavreld's profile
  echo "RegisterProfile :[0-9.]* /org/tavrel/profile 06d12392-19da-11e1-b377-000c29c2b35c Channel=5,Name=Tavrel host win,RequireAuthentication=$1,RequireAuthorization=0,Role=server"
}

# No bluetoothd, so no car unit: ready all the same within a few seconds, the search in
# STATUS=. With bt_authenticate=0 the profile, once bluetoothd comes, asks no authentication.
printf '[config]\nrfcomm_channel=5\nbt_authenticate=0\n' >"$XDG_CONFIG_HOME/tavrel/tavrel_config.ini"
start_tavreld
tavrel_wait 50 grep -qx READY=1 "$work/notify.log" || fail "no READY=1 without bluetoothd: $(cat "$work/notify.log")"
tavrel_wait 20 grep -q "^STATUS=車載器:"$'\t\t'"検索中" "$work/notify.log" || fail "no search in STATUS=: $(status)"
start_standin
tavrel_wait 100 grep -q 'stand-in ready' "$work/bluez.log" || { echo "stand-in: $(cat "$work/standin.err")" >&2; exit 1; }
tavrel_wait 200 grep -q "$(registration 0)" "$work/bluez.log" ||
  fail "bt_authenticate=0: no registration as expected: $(grep Register "$work/bluez.log")"
stop_tavreld "bt_authenticate=0"
stop_standin

start_standin
tavrel_wait 100 grep -q 'stand-in ready' "$work/bluez.log" || { echo "stand-in: $(cat "$work/standin.err")" >&2; exit 1; }
printf '[config]\nnmea_send_comm1=%s\nnmea_send_comm2=%s\nrfcomm_channel=5\ndiag_log=1\n' "$work/nmea1" "$work/nmea2" \
  >"$XDG_CONFIG_HOME/tavrel/tavrel_config.ini"
start_tavreld

# Found and registered, with authentication as bt_authenticate's default asks.
registered=$(registration 1)
tavrel_wait 150 grep -q "$registered" "$work/bluez.log" || fail "no registration as expected: $(grep Register "$work/bluez.log")"
tavrel_wait 50 grep -qx READY=1 "$work/notify.log" || fail "no READY=1"
grep -q "^STATUS=車載器:"$'\t\t'"\[SPH-DA09\]" "$work/notify.log" || fail "car unit not shown: $(status)"
tavreld_name=$(grep -o 'RegisterProfile :[0-9.]*' "$work/bluez.log" | head -1 | cut -d' ' -f2)

# Strangers, a device bluetoothd does not list, an unpaired car unit, one whose properties take
# too long, and a pipe in place of a socket: each ended at once, nothing sent. The stand-in
# keeps its own copy, so the car unit's side reaches its end only through tavreld's shutdown.
for path in "$phone" "$unlisted" "$unpaired" "$slow"; do
  say offer "$path"
  tavrel_wait 100 grep -q "offer $path closed after 0 bytes" "$work/bluez.log" ||
    fail "stranger $path not closed at once: $(grep "offer $path" "$work/bluez.log")"
done
tavrel_wait 30 grep -q "^STATUS=.*\[6677:8899aabb\]からの接続を拒否しました" "$work/notify.log" || fail "no refused text for the phone"
say pipe "$car"
tavrel_wait 100 grep -q "pipe $car closed" "$work/bluez.log" || fail "pipe not closed: $(grep pipe "$work/bluez.log")"
# A caller that is not bluetoothd may not end the profile or hand over connections.
dbus-send --system --print-reply --dest="$tavreld_name" /org/tavrel/profile org.bluez.Profile1.Release \
  >"$work/rogue.out" 2>&1 && fail "Release from a stranger was taken"
grep -q Rejected "$work/rogue.out" || fail "Release from a stranger: $(cat "$work/rogue.out")"
[ "$(count 'RegisterProfile')" = 1 ] || fail "registered again after refusals"

# A linked session through a socket pair.
port=$(tavrel_free_port)
say relay "$car" "$port"
tavrel_wait 50 grep -q "relay $car listening" "$work/bluez.log" || fail "no relay"
timeout 120 "$sim" --connect "127.0.0.1:$port" --scenario keep-alive,route --route-seconds 4 --speedup 2 \
  >"$work/sim.out" 2>&1 </dev/null
rc=$?
[ $rc = 0 ] || fail "carunit-sim exit code $rc: $(grep -E '^(fail|info)' "$work/sim.out" | tail -3)"
grep -q "NewConnection answered" "$work/bluez.log" || fail "NewConnection not answered"
grep -q "NewConnection $car blocking True" "$work/bluez.log" ||
  fail "the handed-over descriptor was left non-blocking: $(grep "NewConnection $car" "$work/bluez.log")"
grep -q "^STATUS=.*\[0011:22334455:ch.5\]から接続されました" "$work/notify.log" || fail "no connected text"
grep -q '^STATUS=.*<リンク完了>' "$work/notify.log" || fail "no linked text"
# Awake from the link's start to its end, and no longer: logind's sleep and idle locks (two,
# so that polkit checks each by its own action) and the desktop session's.
grep -q '^Inhibit sleep|Tavrel|car unit linked|block 1$' "$work/logind.log" &&
  grep -q '^Inhibit idle|Tavrel|car unit linked|block 2$' "$work/logind.log" ||
  fail "no sleep and idle inhibitors during the link: $(cat "$work/logind.log")"
grep -q '^Inhibit |12|car unit linked 1$' "$work/portal.log" || fail "no portal inhibitor during the link: $(cat "$work/portal.log")"
tavrel_wait 50 eval 'grep -qx "released 1" "$work/logind.log" && grep -qx "released 2" "$work/logind.log"' ||
  fail "an inhibitor outlived the link: $(cat "$work/logind.log")"
tavrel_wait 50 grep -qx 'Close 1' "$work/portal.log" || fail "the portal's inhibitor was not closed: $(cat "$work/portal.log")"
grep -q 'link: suspend and idle inhibited (logind and the desktop session.s portal)' "$XDG_CONFIG_HOME/tavrel/tavrel.log" ||
  fail "the support log does not say what is inhibited: $(grep 'link:' "$XDG_CONFIG_HOME/tavrel/tavrel.log")"
for n in 1 2; do
  rmc=$(grep -ac '^\$GPRMC,.*,A,' "$work/nmea$n.txt")
  [ "$rmc" -ge 3 ] || fail "pty $n: $rmc RMC sentences"
done
# The link ended with the simulator: the profile is offered again.
tavrel_wait 100 eval '[ "$(count RegisterProfile)" = 2 ]' || fail "not registered again after the link"
grep -q "UnregisterProfile $tavreld_name /org/tavrel/profile" "$work/bluez.log" || fail "no UnregisterProfile"

# RequestDisconnection ends a link.
port=$(tavrel_free_port)
say relay "$car" "$port"
tavrel_wait 50 eval '[ "$(count "relay $car listening")" = 2 ]'
timeout 120 "$sim" --connect "127.0.0.1:$port" --scenario route --route-seconds 60 >"$work/sim2.out" 2>&1 </dev/null &
sim_pid=$!
tavrel_wait 150 eval '[ "$(grep -c "<リンク完了>" "$work/tavreld.err")" = 2 ]' || fail "second link not made: $(status)"
tavrel_wait 50 grep -q '^Inhibit idle.* 4$' "$work/logind.log" || fail "no inhibitors for the second link"
tavrel_wait 50 grep -q '^Inhibit .* 2$' "$work/portal.log" || fail "no portal inhibitor for the second link"
grep -qx 'released [34]' "$work/logind.log" && fail "the second link's inhibitors let go during the link"
# A second connection of the car unit while the link runs: RequestDisconnection ends both
# before it is answered.
say offer "$car"
taken_after_offer() { grep -A100 "command offer $car" "$work/bluez.log" | grep -q "NewConnection answered"; }
tavrel_wait 50 taken_after_offer || fail "the second connection was not taken"
say disconnect "$car"
tavrel_wait 100 eval '! kill -0 $sim_pid 2>/dev/null' || fail "RequestDisconnection did not end the link"
tavrel_wait 50 grep -q "RequestDisconnection $car: ends open 0 of 1" "$work/bluez.log" ||
  fail "RequestDisconnection left a descriptor of the device open: $(grep "RequestDisconnection" "$work/bluez.log")"
tavrel_wait 50 eval 'grep -qx "released 3" "$work/logind.log" && grep -qx "released 4" "$work/logind.log"' ||
  fail "an inhibitor outlived the second link"
tavrel_wait 50 grep -qx 'Close 2' "$work/portal.log" || fail "the portal's inhibitor outlived the second link"
grep -q vanished "$work/portal.log" && fail "the portal's inhibitor ended by a lost connection, not Close"
kill "$sim_pid" 2>/dev/null
tavrel_wait 100 eval '[ "$(count RegisterProfile)" = 3 ]' || fail "not registered again after RequestDisconnection"

# Release: the cycle fails and the failure text shows.
say release
tavrel_wait 50 eval 'status_has "Bluetooth socketを利用できません"' || fail "Release: $(status)"

# bluetoothd restarts (the name changes owner): registered again with the new one after the rest.
stop_standin
start_standin
tavrel_wait 100 grep -q 'stand-in ready' "$work/bluez.log" || fail "stand-in did not start again"
tavrel_wait 300 grep -q "$registered" "$work/bluez.log" || fail "not registered with the new bluetoothd"

# SIGTERM: exit code 0 within five seconds, profile unregistered.
stop_tavreld "the end"
tavrel_wait 20 grep -q "UnregisterProfile" "$work/bluez.log" || fail "SIGTERM: profile not unregistered"

if [ $failures -ne 0 ]; then
  echo "--- bluez log"; cat "$work/bluez.log.old" "$work/bluez.log" 2>/dev/null | tail -40
  echo "--- tavreld stderr"; tail -20 "$work/tavreld.err"
  echo "--- stand-in stderr"; tail -20 "$work/standin.err"
fi
tavrel_verdict "tavreld bluez"
