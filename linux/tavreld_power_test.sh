#!/usr/bin/env bash
# tavreld's power watch: the car unit's monitor in a fake sysfs tree (TAVREL_SYSFS_ROOT) seen,
# then gone; after auto_power_off_wait polls logind (python3-dbusmock's logind template on a
# private system bus) is asked to power off, hibernate or suspend, never interactively.
# Usage: tavreld_power_test.sh TAVRELD
set -u
tavreld=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"
py=/usr/bin/python3  # Debian's, which has python3-dbusmock

tavrel_temp_work  # the one clean-up ends every process in tavrel_pids and removes the folder
work=$tavrel_work
daemon_pid=

sed "s|@BUS_SOCKET@|$work/bus|" "$here/../bluetooth/testing/system_bus.conf.in" >"$work/bus.conf"
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile >"$work/dbus.log" 2>&1 </dev/null &
tavrel_pids+=($!)
tavrel_wait 100 test -S "$work/bus" || { echo "no private bus" >&2; exit 1; }
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/bus
"$py" -m dbusmock --system --template logind -l "$work/logind.log" >"$work/dbusmock.out" 2>&1 </dev/null &
tavrel_pids+=($!)
tavrel_wait 100 dbus-send --system --print-reply --dest=org.freedesktop.login1 /org/freedesktop/login1 \
  org.freedesktop.login1.Manager.CanPowerOff >/dev/null 2>&1 || { echo "no logind mock" >&2; exit 1; }

connector=$work/sys/class/drm/card0-HDMI-A-1
mkdir -p "$connector" "$work/sys/class/drm/card0-eDP-1"
echo connected >"$work/sys/class/drm/card0-eDP-1/status"
echo 1920x1080 >"$work/sys/class/drm/card0-eDP-1/modes"
export TAVREL_SYSFS_ROOT=$work/sys XDG_CONFIG_HOME=$work/xdg
mkdir -p "$XDG_CONFIG_HOME/tavrel"

for case in "1 PowerOff" "2 Hibernate" "3 Suspend"; do
  set -- $case
  mode=$1 method=$2
  echo connected >"$connector/status"
  printf '800x480\n720x480\n' >"$connector/modes"
  printf '[config]\nauto_power_off=%s\nauto_power_off_wait=2\ndiag_log=1\n' "$mode" >"$XDG_CONFIG_HOME/tavrel/tavrel_config.ini"
  : >"$work/logind.log"
  rm -f "$XDG_CONFIG_HOME/tavrel/tavrel.log"
  "$tavreld" --link-tcp "$(tavrel_free_port)" >"$work/out" 2>"$work/err" </dev/null &
  daemon_pid=$!
  tavrel_pids+=($daemon_pid)
  tavrel_wait 100 grep -q 'power watch: car unit monitor seen' "$XDG_CONFIG_HOME/tavrel/tavrel.log" 2>/dev/null ||
    fail "mode $mode: monitor not seen"
  grep -qw "$method" "$work/logind.log" && fail "mode $mode: $method while the monitor is there"
  echo disconnected >"$connector/status"
  tavrel_wait 100 grep -q "$method False" "$work/logind.log" ||
    fail "mode $mode: no $method(false): $(cat "$work/logind.log")"
  kill -TERM "$daemon_pid"
  tavrel_wait 50 eval '! kill -0 $daemon_pid 2>/dev/null' || fail "mode $mode: SIGTERM did not end tavreld"
  wait "$daemon_pid"
  daemon_pid=
  [ "$(grep -cw "$method" "$work/logind.log")" = 1 ] || fail "mode $mode: $(cat "$work/logind.log")"
done

tavrel_verdict "tavreld power watch"
