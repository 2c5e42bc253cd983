# Shared by the start-up shell tests: an own Xvfb and a fresh Wine prefix, both removed on exit.
# Sourced, not run. Every wait is bounded.

fresh_work=$(mktemp -d)
fresh_xvfb_pids=()
export WINEPREFIX=$fresh_work/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset WINESERVER

fresh_cleanup() {
  WINEPREFIX=$fresh_work/prefix timeout 30 wineserver -k >/dev/null 2>&1 </dev/null
  for pid in "${fresh_xvfb_pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$fresh_work"
}
trap fresh_cleanup EXIT

# start_screen WIDTHxHEIGHT: an Xvfb of that size on a free display number; sets DISPLAY.
start_screen() {
  local n
  for n in $(seq 170 230); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n -screen 0 "$1x24" -nolisten tcp >"$fresh_work/xvfb$n.log" 2>&1 &
    local pid=$!
    for _ in $(seq 50); do
      DISPLAY=:$n xdpyinfo >/dev/null 2>&1 && break
      kill -0 $pid 2>/dev/null || break
      sleep 0.1
    done
    if DISPLAY=:$n xdpyinfo >/dev/null 2>&1; then
      fresh_xvfb_pids+=($pid)
      export DISPLAY=:$n
      return 0
    fi
    kill $pid 2>/dev/null
  done
  echo "no free display for Xvfb $1" >&2
  return 1
}

# make_prefix: creates the prefix (10 to 30 s) with the current DISPLAY.
make_prefix() {
  mkdir -p "$WINEPREFIX"
  timeout 240 wineboot -i >"$fresh_work/wineboot.log" 2>&1 </dev/null
  timeout 60 wineserver -w </dev/null
  [ -f "$WINEPREFIX/system.reg" ] || { echo "Wine prefix not created" >&2; return 1; }
}

# restart_wine: ends the prefix's wineserver, so the next program sees the current DISPLAY's
# monitors anew.
restart_wine() {
  timeout 30 wineserver -k >/dev/null 2>&1 </dev/null
  timeout 30 wineserver -w >/dev/null 2>&1 </dev/null
  return 0
}
