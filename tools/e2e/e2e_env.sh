# Shared by the end-to-end test and run.sh, after tools/env.sh: a work folder with its own
# Wine prefix, the settings file, keyhook, tavrel.exe with its loopback transport, winprobe and
# screenshots. Sourced, not run. Every wait is bounded; every process started here or by
# tools/env.sh is ended by its pid (and the prefix's own wineserver) in e2e_cleanup.

e2e_pids=()
e2e_tavrel_pid=

# e2e_init <work dir>: the folder for the prefix, the logs and the pty links.
e2e_init() {
  e2e_work=$1
  mkdir -p "$e2e_work"
  tavrel_wine_env "$e2e_work/prefix"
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
  tavrel_end_pids
  tavrel_stop_xvfb
}

e2e_alive() { kill -0 "$1" 2>/dev/null; }
e2e_gone() { ! kill -0 "$1" 2>/dev/null; }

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

# e2e_start_keyhook <keyhook.exe> <events file> <seconds>: waits until the hook is in place.
e2e_start_keyhook() {
  : >"$2"
  timeout -k 5 $(($3 + 30)) wine "$1" "$(tavrel_winpath "$2")" "$3" \
    >"$e2e_work/keyhook.out" 2>"$e2e_work/keyhook.err" </dev/null &
  e2e_pids+=($!)
  tavrel_wait 1200 grep -q '^# ready' "$2" || { echo "keyhook did not get its hook in place" >&2; return 1; }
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
