#!/usr/bin/env bash
# Runs Tavrel's main job here: tavrel.exe under Wine (on Xvfb when there is no display),
# connected over loopback TCP to carunit-sim playing the demo drive (touch, buttons, media,
# vehicle data), with NMEA on COM5, a virtual serial port (a socat pty pair) whose other end
# gpsd reads. Prints the window's status lines, gpsd's position and the keys Tavrel injects
# as they change, saves a screenshot of the window, and stops cleanly on Ctrl+C or after
# --seconds N. On a fresh Debian 12 machine, run as root, it first installs what is missing
# and builds what it needs (the windows preset's tavrel.exe and helpers, the native simulator).
# Everything it keeps is under build/run/ (the screenshot is build/run/tavrel-window.png).
set -u
usage() {
  echo "usage: ./run.sh [--linux] [--seconds N]   (N > 0: stop after N seconds; default: until Ctrl+C)"
  echo "  --linux: tavreld (the Linux service) in place of tavrel.exe under Wine"
}
seconds=0
linux=0
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=${2:-}; shift 2 || { usage >&2; exit 2; } ;;
    --seconds=*) seconds=${1#--seconds=}; shift ;;
    --linux) linux=1; shift ;;
    -h|--help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
[[ $seconds =~ ^[0-9]+$ ]] || { usage >&2; exit 2; }
[ $linux = 1 ] && exec bash "$(dirname "$0")/tools/run-linux.sh" "$seconds"

cd "$(dirname "$0")"
root=$(pwd)
. tools/env.sh
# Other folders for the two builds and the run (a developer beside others): environment.
windows_build=${TAVREL_WINDOWS_BUILD:-$root/build/windows}
native_build=${TAVREL_NATIVE_BUILD:-$root/build/native}
run_dir=${TAVREL_RUN_DIR:-$root/build/run}
tavrel_use_work "$run_dir"

stopping=0
trap tavrel_cleanup EXIT
trap 'stopping=1' INT TERM
say() { printf '%s %s\n' "$(date +%H:%M:%S)" "$*"; }

tavrel_install_packages || exit 1
echo "== building tavrel.exe, winprobe and keyhook (windows preset) and carunit-sim (native preset)"
mkdir -p "$run_dir"
{ [ -f "$windows_build/CMakeCache.txt" ] || cmake --preset windows -B "$windows_build" >/dev/null; } &&
  cmake --build "$windows_build" -j2 --target tavrel winprobe keyhook >"$run_dir/build-windows.log" 2>&1 ||
  { tail -n 30 "$run_dir/build-windows.log"; echo "the Windows build failed" >&2; exit 1; }
{ [ -f "$native_build/CMakeCache.txt" ] || cmake --preset native -B "$native_build" >/dev/null; } &&
  cmake --build "$native_build" -j2 --target carunit-sim >"$run_dir/build-native.log" 2>&1 ||
  { tail -n 30 "$run_dir/build-native.log"; echo "the native build failed" >&2; exit 1; }
tavrel=$windows_build/tavrel.exe
probe=$windows_build/winprobe.exe
keyhook=$windows_build/tools/keyhook/keyhook.exe
sim=$native_build/tools/carunit-sim/carunit-sim

tavrel_start_display || exit 1
echo "== Wine prefix $WINEPREFIX on display $DISPLAY"
tavrel_make_prefix "$run_dir/wineboot.log" && tavrel_configure_prefix "$run_dir" || exit 1
tavrel_keep_wineserver

com=5
tavrel_write_settings COM$com || exit 1
tavrel_bind_com $com "$run_dir" "$run_dir/com$com.raw" || exit 1
tavrel_start_gpsd "$run_dir/tty$com" "$run_dir/gpsd.json" "$run_dir" || exit 1
port=$(tavrel_free_port) || { echo "no free TCP port" >&2; exit 1; }
limit=$((seconds > 0 ? seconds + 120 : 0))
tavrel_start_keyhook "$keyhook" "$run_dir/keys.txt" $((seconds > 0 ? seconds + 120 : 86400)) || exit 1
tavrel_start_program "$limit" "$tavrel" --link-tcp "$port"
tavrel_probe "$probe" wait-window 120 || { echo "tavrel.exe showed no window" >&2; exit 1; }
say "tavrel.exe --link-tcp $port is up; NMEA on COM$com -> $run_dir/tty$com -> gpsd"

"$sim" --connect "127.0.0.1:$port" --scenario demo --seconds 0 >"$run_dir/carunit-sim.log" 2>&1 </dev/null &
sim_pid=$!
tavrel_pids+=($sim_pid)
say "carunit-sim plays the demo drive (log: $run_dir/carunit-sim.log)"

# What changed since the last look: status lines, gpsd's position, new key events, the
# simulator's progress.
declare -A shown_status=()
last_fix=
keys_seen=0
sim_seen=0
key_name() {
  case $1 in
    5B) echo Win ;; A4) echo LAlt ;; A2) echo LCtrl ;; A0) echo LShift ;;
    7A) echo F11 ;; 7B) echo F12 ;; B3) echo Play/Pause ;; B0) echo NextTrack ;; B1) echo PrevTrack ;;
    *) echo "vk $1" ;;
  esac
}
report_changes() {
  if tavrel_probe "$probe" text carUnitLine text hostLine text linkLine; then
    local n=0 line
    while IFS= read -r line; do
      if [ "${shown_status[$n]:-}" != "$line" ]; then
        shown_status[$n]=$line
        say "status $((1000 + n)): $line"
      fi
      n=$((n + 1))
    done < <(tr -d '\r' <"$run_dir/probe.out")
  fi
  local fix
  fix=$(grep '"class":"TPV"' "$run_dir/gpsd.json" 2>/dev/null | grep '"lat":' | tail -n 1 |
    python3 -c 'import json,sys
for l in sys.stdin:
    r = json.loads(l)
    print("%.6f,%.6f  %.1f km/h  course %.0f" % (r["lat"], r["lon"], r.get("speed", 0) * 3.6, r.get("track", 0)))' 2>/dev/null)
  if [ -n "$fix" ] && [ "$fix" != "$last_fix" ]; then
    last_fix=$fix
    say "gpsd: $fix"
  fi
  local total
  total=$(grep -c '^vk=' "$run_dir/keys.txt" 2>/dev/null)
  if [ "${total:-0}" -gt "$keys_seen" ]; then
    local keys
    keys=$(grep '^vk=' "$run_dir/keys.txt" | tail -n +$((keys_seen + 1)) | head -n $((total - keys_seen)) |
      while read -r vk _ _ _ up _; do
        printf '%s%s ' "$(key_name "${vk#vk=}")" "$([ "$up" = up=1 ] && echo '↑' || echo '↓')"
      done)
    keys_seen=$total
    say "keys: $keys"
  fi
  local sim_total
  sim_total=$(grep -c '^info \|^fail ' "$run_dir/carunit-sim.log" 2>/dev/null)
  if [ "${sim_total:-0}" -gt "$sim_seen" ]; then
    grep '^info \|^fail ' "$run_dir/carunit-sim.log" | tail -n +$((sim_seen + 1)) | head -n $((sim_total - sim_seen)) |
      while IFS= read -r line; do say "carunit-sim: $line"; done
    sim_seen=$sim_total
  fi
}

shot=$run_dir/tavrel-window.png
shot_taken=0
start=$(date +%s)
echo "== running$([ "$seconds" -gt 0 ] && echo " for $seconds s"); Ctrl+C stops"
while [ $stopping -eq 0 ]; do
  report_changes
  now=$(date +%s)
  if [ $shot_taken -eq 0 ] && [ $((now - start)) -ge 15 ]; then
    tavrel_screenshot "$probe" "$shot" && say "screenshot: $shot"
    shot_taken=1
  fi
  [ "$seconds" -gt 0 ] && [ $((now - start)) -ge "$seconds" ] && break
  tavrel_alive "$tavrel_exe_pid" || { say "tavrel.exe has ended"; break; }
  tavrel_alive "$sim_pid" || { say "carunit-sim has ended"; break; }
  sleep 1
done

echo "== stopping"
trap '' INT
tavrel_alive "$tavrel_exe_pid" && tavrel_screenshot "$probe" "$shot" && say "screenshot: $shot"
kill "$sim_pid" 2>/dev/null
status=0
if tavrel_alive "$tavrel_exe_pid"; then
  if tavrel_probe "$probe" close answer yes 15 && tavrel_wait 150 tavrel_gone "$tavrel_exe_pid"; then
    say "tavrel.exe closed through its quit prompt"
  else
    say "tavrel.exe did not close; ending it"
    status=1
  fi
fi
exit $status
