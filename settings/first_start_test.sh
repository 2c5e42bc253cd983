#!/usr/bin/env bash
# First start in a fresh Wine prefix: tavrel.exe creates %APPDATA%\Tavrel\tavrel_config.ini
# holding exactly the default text (CR LF line ends), and ends when its window is closed.
# A second start leaves the file as it is.
# usage: first_start_test.sh <tavrel.exe> <winprobe.exe> <res/default_settings.txt>
set -u
tavrel=$1
probe=$2
expected=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"
tavrel_fresh_wine

tavrel_xvfb 1280x1024 170 230 "$fresh_work" || exit 1
tavrel_make_prefix "$fresh_work/wineboot.log" || exit 1
# A new prefix reports Windows 7; the program wants 8 or later to start up fully.
tavrel_configure_prefix "$fresh_work" || exit 1

ini_file() { ls "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Tavrel/tavrel_config.ini 2>/dev/null | head -1; }

# run_once: starts tavrel.exe, waits for its settings file, closes the window as a user
# would, and waits for the program to end.
run_once() {
  timeout -k 5 180 wine "$tavrel" >"$fresh_work/tavrel.out" 2>"$fresh_work/tavrel.err" </dev/null &
  local pid=$!
  local ini=""
  for _ in $(seq 600); do
    ini=$(ini_file)
    [ -n "$ini" ] && [ "$(stat -c %s "$ini")" = "$(stat -c %s "$expected")" ] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  timeout 90 wine "$probe" quit 60 >"$fresh_work/close.out" 2>/dev/null </dev/null
  local closed=$?
  cat "$fresh_work/close.out"
  for _ in $(seq 300); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 $pid 2>/dev/null; then
    echo "FAILED: tavrel.exe did not end after its window was closed" >&2
    kill $pid 2>/dev/null
    return 1
  fi
  [ $closed -eq 0 ] || { echo "FAILED: the window could not be closed" >&2; return 1; }
  return 0
}

[ -z "$(ini_file)" ] || { echo "FAILED: a settings file exists before the first start" >&2; exit 1; }
run_once || exit 1
ini=$(ini_file)
[ -n "$ini" ] || { echo "FAILED: no %APPDATA%\\Tavrel\\tavrel_config.ini" >&2; exit 1; }
if ! cmp "$ini" "$expected"; then
  echo "FAILED: the settings file differs from the default text" >&2
  exit 1
fi
echo "first start wrote $ini ($(stat -c %s "$ini") bytes, CR LF line ends)"

# Second start: the file is only opened, never rewritten.
touch -d '2001-02-03 04:05:06' "$ini"
before=$(stat -c %Y "$ini")
run_once || exit 1
cmp "$ini" "$expected" || { echo "FAILED: the second start changed the file" >&2; exit 1; }
[ "$(stat -c %Y "$ini")" = "$before" ] || { echo "FAILED: the second start rewrote the file" >&2; exit 1; }
echo "second start left the file untouched"
echo "first start test passed"
