# Shared by the end-to-end test and run.sh: an own Xvfb, a fresh Wine prefix with a Japanese
# font, a COM port bound to a socat pty pair, gpsd on the pty's other end, and tavrel.exe with
# its loopback transport. Sourced, not run. Every wait is bounded; every process started here
# is recorded and ended by its pid (and the prefix's own wineserver) in e2e_cleanup.

e2e_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
e2e_pids=()
e2e_xvfb_pid=
e2e_tavrel_pid=

# e2e_init <work dir>: the folder for the prefix, the logs and the pty links.
e2e_init() {
  e2e_work=$1
  mkdir -p "$e2e_work"
  export WINEPREFIX=$e2e_work/prefix
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset WINESERVER
}

e2e_cleanup() {
  local pid
  for pid in "${e2e_pids[@]}"; do kill "$pid" 2>/dev/null; done
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    timeout 30 wineserver -k >/dev/null 2>&1 </dev/null
  fi
  for pid in "${e2e_pids[@]}"; do
    timeout 10 tail --pid="$pid" -f /dev/null 2>/dev/null
    kill -9 "$pid" 2>/dev/null
  done
  e2e_pids=()
  [ -n "$e2e_xvfb_pid" ] && kill "$e2e_xvfb_pid" 2>/dev/null
  e2e_xvfb_pid=
  return 0
}

# e2e_wait <tenths of a second> <command...>: true once the command succeeds.
e2e_wait() {
  local tenths=$1
  shift
  for ((e2e_i = 0; e2e_i < tenths; e2e_i++)); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

e2e_alive() { kill -0 "$1" 2>/dev/null; }
e2e_gone() { ! kill -0 "$1" 2>/dev/null; }

# e2e_start_xvfb <first> <last>: an Xvfb on the first free display number of the range.
e2e_start_xvfb() {
  local n
  for n in $(seq "$1" "$2"); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >"$e2e_work/xvfb.log" 2>&1 </dev/null &
    e2e_xvfb_pid=$!
    if e2e_wait 100 env DISPLAY=:$n xdpyinfo >/dev/null 2>&1; then
      export DISPLAY=:$n
      return 0
    fi
    kill "$e2e_xvfb_pid" 2>/dev/null
    e2e_xvfb_pid=
  done
  echo "no free display in :$1-:$2 for Xvfb" >&2
  return 1
}

# e2e_make_prefix: the prefix, made when it does not exist yet (10 to 30 s), set to report
# Windows 10, to draw its own window frames (Xvfb has no window manager) and to render
# Japanese with Noto Sans CJK.
e2e_make_prefix() {
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout 240 wineboot -i >"$e2e_work/wineboot.log" 2>&1 </dev/null
    timeout 60 wineserver -w </dev/null
  fi
  [ -f "$WINEPREFIX/system.reg" ] || { echo "the Wine prefix was not created" >&2; return 1; }
  python3 "$e2e_here/prefix_settings.py" "$e2e_work/prefix.reg" || return 1
  timeout 60 wine regedit /S "$(e2e_winpath "$e2e_work/prefix.reg")" >/dev/null 2>&1 </dev/null
  timeout 60 wineserver -w </dev/null
  grep -q 'Noto Sans CJK JP' "$WINEPREFIX/user.reg" || { echo "the font settings did not reach the prefix" >&2; return 1; }
}

# e2e_winpath <linux path>: the same file as Wine's Z: drive names it.
e2e_winpath() { echo "Z:$(readlink -f "$1" | tr / '\\')"; }

# e2e_appdata: the prefix user's roaming application-data folder.
e2e_appdata() { ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming 2>/dev/null | grep -v /Public/ | head -1; }

# e2e_write_settings <COM port name>: tavrel_config.ini as the user would edit it.
e2e_write_settings() {
  local dir
  dir="$(e2e_appdata)/Tavrel"
  [ -n "$(e2e_appdata)" ] || { echo "no application-data folder in the prefix" >&2; return 1; }
  mkdir -p "$dir"
  printf '%s\r\n' '[config]' "nmea_send_comm1=$1" 'position_renew_interval=5' \
    'degree_renew_interval=5' 'ns_vector_adjust=1.025' 'ew_vector_adjust=1.025' \
    'auto_power_off=0' 'auto_power_off_wait=30' 'menu_btn=0111007A' 'back_btn=0111007B' \
    '' '[window]' 'top=32' 'left=32' >"$dir/tavrel_config.ini"
}

# e2e_bind_com <n>: a pty pair; COMn of the prefix is one end, $e2e_work/tty<n> the other.
# Everything the program writes is also dumped to $e2e_work/com<n>.raw.
e2e_bind_com() {
  local n=$1
  socat -r "$e2e_work/com$n.raw" PTY,raw,echo=0,link="$e2e_work/com$n" \
    PTY,raw,echo=0,link="$e2e_work/tty$n" >/dev/null 2>"$e2e_work/socat$n.log" </dev/null &
  e2e_pids+=($!)
  e2e_wait 100 test -e "$e2e_work/tty$n" -a -e "$e2e_work/com$n" ||
    { echo "socat made no pty pair for COM$n" >&2; return 1; }
  mkdir -p "$WINEPREFIX/dosdevices"
  ln -sfn "$(readlink -f "$e2e_work/com$n")" "$WINEPREFIX/dosdevices/com$n"
}

e2e_port_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# e2e_free_port: a TCP port on 127.0.0.1 that nothing listens on.
e2e_free_port() {
  local candidate
  for _ in $(seq 50); do
    candidate=$((20000 + RANDOM % 40000))
    e2e_port_answers "$candidate" || { echo "$candidate"; return 0; }
  done
  return 1
}

# e2e_start_gpsd <tty> <report file>: gpsd reads the tty (never writes it: -b), and gpspipe
# writes its JSON reports to the file.
e2e_start_gpsd() {
  local gpsd port
  gpsd=$(command -v gpsd || echo /usr/sbin/gpsd)
  port=$(e2e_free_port) || { echo "no free port for gpsd" >&2; return 1; }
  "$gpsd" -N -n -b -S "$port" -F "$e2e_work/gpsd.sock" "$1" >"$e2e_work/gpsd.log" 2>&1 </dev/null &
  e2e_pids+=($!)
  e2e_wait 100 e2e_port_answers "$port" ||
    { echo "gpsd does not listen on $port: $(cat "$e2e_work/gpsd.log")" >&2; return 1; }
  gpspipe -w "127.0.0.1:$port" >"$2" 2>"$e2e_work/gpspipe.log" </dev/null &
  e2e_pids+=($!)
}

# e2e_start_keyhook <keyhook.exe> <events file> <seconds>: waits until the hook is in place.
e2e_start_keyhook() {
  : >"$2"
  timeout -k 5 $(($3 + 30)) wine "$1" "$(e2e_winpath "$2")" "$3" \
    >"$e2e_work/keyhook.out" 2>"$e2e_work/keyhook.err" </dev/null &
  e2e_pids+=($!)
  e2e_wait 1200 grep -q '^# ready' "$2" || { echo "keyhook did not get its hook in place" >&2; return 1; }
}

# e2e_start_tavrel <tavrel.exe> <port> <seconds>: the program with the loopback transport.
e2e_start_tavrel() {
  timeout -k 5 "$3" wine "$1" --link-tcp "$2" >"$e2e_work/tavrel.out" 2>"$e2e_work/tavrel.err" </dev/null &
  e2e_tavrel_pid=$!
  e2e_pids+=($e2e_tavrel_pid)
}

# e2e_probe <winprobe.exe> <commands...>: runs winprobe, its answers in $e2e_work/probe.out.
e2e_probe() {
  local exe=$1
  shift
  timeout -k 5 120 wine "$exe" "$@" >"$e2e_work/probe.out" 2>"$e2e_work/probe.err" </dev/null
}

# e2e_screenshot <winprobe.exe> <png>: the main window, cut from the screen.
e2e_screenshot() {
  local rect l t r b
  e2e_probe "$1" rect || return 1
  read -r l t r b < <(tr -d '\r' <"$e2e_work/probe.out")
  import -window root "$e2e_work/screen.png" 2>/dev/null || return 1
  convert "$e2e_work/screen.png" -crop "$((r - l))x$((b - t))+$l+$t" +repage "$2"
}
