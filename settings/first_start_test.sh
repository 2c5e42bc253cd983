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
# A new prefix reports Windows 7; the window test's prefix reports 10, as the program wants 8
# or later to start up fully.
tavrel_window_test 1280x1024

ini_file() { ls "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Tavrel/tavrel_config.ini 2>/dev/null | head -1; }

# run_once: starts tavrel.exe, waits for its settings file, closes the window as a user
# would, and waits for the program to end.
run_once() {
  timeout -k 5 180 wine "$tavrel" >"$tavrel_work/tavrel.out" 2>"$tavrel_work/tavrel.err" </dev/null &
  local pid=$!
  local ini=""
  for _ in $(seq 600); do
    ini=$(ini_file)
    [ -n "$ini" ] && [ "$(stat -c %s "$ini")" = "$(stat -c %s "$expected")" ] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  timeout 90 wine "$probe" quit 60 >"$tavrel_work/close.out" 2>/dev/null </dev/null
  local closed=$?
  cat "$tavrel_work/close.out"
  for _ in $(seq 300); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 $pid 2>/dev/null; then
    kill $pid 2>/dev/null
    die "tavrel.exe did not end after its window was closed"
  fi
  [ $closed -eq 0 ] || die "the window could not be closed"
}

[ -z "$(ini_file)" ] || die "a settings file exists before the first start"
run_once
ini=$(ini_file)
[ -n "$ini" ] || die "no %APPDATA%\\Tavrel\\tavrel_config.ini"
cmp "$ini" "$expected" || die "the settings file differs from the default text"
echo "first start wrote $ini ($(stat -c %s "$ini") bytes, CR LF line ends)"

# Second start: the file is only opened, never rewritten.
touch -d '2001-02-03 04:05:06' "$ini"
before=$(stat -c %Y "$ini")
run_once
cmp "$ini" "$expected" || fail "the second start changed the file"
[ "$(stat -c %Y "$ini")" = "$before" ] || fail "the second start rewrote the file"
tavrel_verdict "first start"
